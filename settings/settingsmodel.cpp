/*
 * Base of a device's settings model. apply dispatches each edit by the field's rule: numbers go
 * through commitNumber and then the device's followUp, boxes through applyTicked, the power
 * through RadioSettings, and Own fields to applyOwn. text, ticked and choice read back along the
 * same rules. With the default hooks, Own fields are refused as unknown keys, they show nothing,
 * and no cells are derived. refresh stamps the version cells before the device derives its own.
 */
#include "settings/settingsmodel.h"

#include "settings/radiosettings.h"

SettingsModel::SettingsModel(const DeviceProfile& profile, ImageArray& image,
                             const SettingFields& fields)
    : image(image), prof(profile), table(fields)
{}

QStringList SettingsModel::settableKeys() const
{
    QStringList keys;
    // Keeps the table's order, so rk5ctl lists keys as the form orders them.
    for (const SettingField& f : table)
        if (f.settable)
            keys << f.key;
    return keys;
}

EditOutcome SettingsModel::apply(const QString& key, const QString& text)
{
    EditOutcome edit;
    const SettingField* f = field(key);
    // An unknown key returns at once with nothing accepted and the image untouched.
    if (!f) {
        edit.result = SettingEdit::Result::UnknownKey;
        return edit;
    }
    switch (f->rule) {
    case SettingField::Rule::Number: {
        edit.accepted = numberRangeText(f->lowest, int(f->bound));
        const Checked<int> entry = commitNumber(image, *f, text);
        edit.corrections = entry.corrections;
        // corrected holds when the entry's rules corrected it or when storedOtherThanTyped holds.
        // The follow-up's corrections are added to the count afterwards but never set corrected.
        edit.corrected = entry.corrected() || storedOtherThanTyped(text, entry.value);
        edit.corrections += followUp(*f, entry.value);
        break;
    }
    case SettingField::Rule::Box:
        // The store runs only for "1" or "0"; any other text leaves the image as it was and gives
        // BadValue.
        applyTicked(edit, text, [&](bool on) { setTicked(image, *f, on); });
        break;
    case SettingField::Rule::Power: {
        // A text that names no item stores 255, repaired to the last item.
        const int index = RadioSettings::powerItemOf(text);
        edit.accepted = RadioSettings::powerAccepted();
        // The power is stored and then clamped. Only an unknown text (index below 0) marks the
        // edit corrected; the clamp adds nothing to corrections.
        RadioSettings::storePower(image, index);
        RadioSettings::clampPower(image);
        edit.corrected = index < 0;
        break;
    }
    case SettingField::Rule::Own:
        // An Own field's outcome comes entirely from the device, replacing the accepted text set
        // above.
        edit = applyOwn(*f, text);
        break;
    }
    return edit;
}

int SettingsModel::refresh()
{
    // The version cells are stamped first, then the device derives its cells; only the latter's
    // corrections are returned.
    stampVersionCells(image, prof);
    return deriveCells();
}

void SettingsModel::load(const ImageArray& cells)
{
    // Copies into the owner's image; derived cells stay as loaded until the next refresh().
    image = cells;
}

QString SettingsModel::text(const QString& key) const
{
    const SettingField* f = field(key);
    if (!f)
        return {};
    // A Number field without a cell (cell below 0) is shown by the device's ownText.
    if (f->rule == SettingField::Rule::Number && f->cell >= 0)
        return numberText(image, *f);
    return ownText(*f);
}

bool SettingsModel::ticked(const QString& key) const
{
    const SettingField* f = field(key);
    // False for an unknown key and for any field that is not a box.
    return f && f->rule == SettingField::Rule::Box && isTicked(image, *f);
}

int SettingsModel::choice(const QString& key) const
{
    const SettingField* f = field(key);
    if (!f)
        return -1;
    if (f->rule == SettingField::Rule::Power)
        return RadioSettings::powerShown(image);
    // A field that is neither the power nor handled by the device gives -1.
    return ownChoice(*f);
}

EditOutcome SettingsModel::applyOwn(const SettingField&, const QString&)
{
    EditOutcome edit;
    edit.result = SettingEdit::Result::UnknownKey;
    return edit;
}

QString SettingsModel::ownText(const SettingField&) const
{
    return {};
}

int SettingsModel::ownChoice(const SettingField&) const
{
    return -1;
}

int SettingsModel::followUp(const SettingField&, int)
{
    return 0;
}

int SettingsModel::deriveCells()
{
    return 0;
}

const SettingField& SettingsModel::fieldOf(const char* key) const
{
    return ::fieldOf(table, QLatin1String(key));
}
