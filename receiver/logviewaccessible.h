#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What a screen reader finds for the diagnostic log: an editable multi-line
// text with its name, its text, the caret and the selection.
QAccessibleInterface* logViewAccessible(const QString& className, QObject* object);
