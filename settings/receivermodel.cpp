#include "settings/receivermodel.h"

#include "settings/settingkeys.h"

namespace RS = ReceiverSettings;

ReceiverModel::ReceiverModel(ImageArray& image)
    : SettingsModel(receiverProfile, image, RS::fields())
{}

SettingsCatalogue ReceiverModel::catalogue() const
{
    return RS::catalogue(image);
}

void ReceiverModel::adoptPresent(const std::function<bool(int detector)>& present)
{
    for (int n = 1; n <= RS::detectorCount; ++n)
        RS::setExpected(image, n, present(n));
}

EditOutcome ReceiverModel::applyOwn(const SettingField& field, const QString& text)
{
    EditOutcome edit;
    if (field.key != QLatin1String(SettingKeys::timeoutUnit))
        return SettingsModel::applyOwn(field, text);
    const RS::Unit units[] = {RS::Unit::None, RS::Unit::Seconds, RS::Unit::Minutes,
                              RS::Unit::Hours};
    QStringList buttons;
    edit.result = SettingEdit::Result::BadValue;
    for (const RS::Unit unit : units) {
        buttons << RS::unitButton(unit);
        if (text == RS::unitButton(unit) || text == RS::unitText(unit)) {
            RS::storeUnit(image, unit);
            shownUnit = unit;
            edit.result = SettingEdit::Result::Stored;
        }
    }
    edit.accepted = buttons.join(QStringLiteral(", "));
    return edit;
}

QString ReceiverModel::ownText(const SettingField& field) const
{
    if (field.key == QLatin1String(SettingKeys::zusmul))
        return multiplier;
    if (field.key == QLatin1String(SettingKeys::timeoutUnit))
        return RS::unitText(shownUnit);
    return {};
}

int ReceiverModel::ownChoice(const SettingField& field) const
{
    if (field.key == QLatin1String(SettingKeys::timeoutUnit))
        return int(shownUnit);
    return -1;
}

int ReceiverModel::followUp(const SettingField& field, int stored)
{
    if (field.key == QLatin1String(SettingKeys::zusmul))
        multiplier = QString::number(stored);
    return 0;
}

int ReceiverModel::deriveCells()
{
    RS::deriveChannelDelay(image, RS::multiplierOf(multiplier));
    RadioSettings::clampPower(image);
    // The unit buttons show the unit of cell 37, "- keine Prüfung -" for a code
    // of none. Selecting another button than the one shown stores its code: a
    // code of no unit read while a unit was shown becomes 0, the same code read
    // while none was shown stays as it is.
    const RS::Unit unit = RS::unitShown(image[RS::unitCell]);
    if (unit != shownUnit) {
        RS::storeUnit(image, unit);
        shownUnit = unit;
    }
    return 0;
}
