#pragma once

// Makes screen readers meet a ChoiceBox as a combo box named by its label (its
// accessible name) with its text as the value, and its text entry named alike.
// Qt's own interface for an editable combo box gives its text as the name on
// Linux, so a reader would announce "-2" instead of "Sendeleistung (dBm)".
// Installed once, by the first ChoiceBox.
void installChoiceBoxAccessible();
