#pragma once

#include "devicelink/configimage.h"
#include "devicelink/deviceprofile.h"
#include "settings/settingfield.h"
#include "settings/settingscatalogue.h"

#include <QString>
#include <QStringList>

// What one edit did: the result rk5ctl reports (stored or refused, corrected,
// what the setting takes) and the corrections the form sounds a beep for.
struct EditOutcome : SettingEdit
{
    int corrections = 0;
};

// A device's settings on its image, the one place of its rules: every edit the
// form or `rk5ctl --set` makes goes in as (key, text) and comes out as the
// changed image with its corrections, follow-up rules included; the refresh's
// derived and repaired cells come from refresh(); what a control shows is read
// back by key. A window and rk5ctl make the same calls.
//
// The model works on an image its owner keeps (a window's EDATA, an image of
// rk5ctl's) and keeps what the form itself holds beside it (the receiver's
// multiplier and the unit it shows).
class SettingsModel
{
public:
    virtual ~SettingsModel() = default;
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;

    const DeviceProfile& profile() const { return prof; }
    const ImageArray& cells() const { return image; }
    // The device's settings in the order rk5ctl lists them.
    const SettingFields& fields() const { return table; }
    const SettingField* field(const QString& key) const { return findField(table, key); }
    // The keys rk5ctl --set takes: the settable fields, in table order.
    QStringList settableKeys() const;

    // Sets one setting as the form's control would: a field by the text
    // committed, a check box or mode button by "1" or "0", the power by an
    // item's text (any other text, as typed into the box, ends as the last
    // item), the receiver's unit by its button's name or caption. Runs the
    // edit's follow-up rules; the refresh's cells are left to refresh().
    EditOutcome apply(const QString& key, const QString& text);
    // The cells every refresh of the form writes: the version stamp and the
    // device's derived and repaired cells. Returns the corrections their rules
    // made (the form beeps for each).
    int refresh();
    // Replaces the whole image: a file loaded, the device's settings taken over.
    // The next refresh derives its cells.
    void load(const ImageArray& cells);

    // What the form shows for a setting, read from the image: a field's text,
    // right-aligned in its width; whether a box is ticked; the item of a list
    // or the code of a button group (the power's item, the unit shown).
    QString text(const QString& key) const;
    bool ticked(const QString& key) const;
    int choice(const QString& key) const;

    // Every setting in words, as the form shows it.
    virtual SettingsCatalogue catalogue() const = 0;

protected:
    SettingsModel(const DeviceProfile& profile, ImageArray& image, const SettingFields& fields);

    // The device's own rules: an edit of a field whose rule is Own, what it
    // shows, and its choice.
    virtual EditOutcome applyOwn(const SettingField& field, const QString& text);
    virtual QString ownText(const SettingField& field) const;
    virtual int ownChoice(const SettingField& field) const;
    // What follows a stored edit of `field` (`stored`: the value a number field
    // stored). Returns the corrections it made.
    virtual int followUp(const SettingField& field, int stored);
    // The device's cells of every refresh. Returns the corrections made.
    virtual int deriveCells();

    const SettingField& fieldOf(const char* key) const;

    ImageArray& image;

private:
    const DeviceProfile& prof;
    const SettingFields& table;
};
