#include "urk5m.h"

#include "codecs.h"
#include "editfield.h"
#include "systembeep.h"

#include <QCheckBox>
#include <QRadioButton>

using namespace DetectorSettings;

TFRK5M::TFRK5M(SerialLine* line, QWidget* parent) : MainWindowBase(detectorProfile, line, parent)
{
    buildSettings();
    connectRules();
    FormCreate();
}

// --- refresh ----------------------------------------------------------------

void TFRK5M::showDeviceTexts()
{
    field(Field::SAdresse)->setText(fieldText(image.EDATA, Field::SAdresse));
}

void TFRK5M::showDeviceData()
{
    ImageArray& cells = image.EDATA;
    field(Field::SAdresse)->setText(fieldText(cells, Field::SAdresse));

    // Selecting a mode button runs its click rule, which writes back the bit
    // just read and refreshes once more.
    const bool timeGrid = timeGridMode(cells);
    (timeGrid ? RBzeitraster : RBereignis)->setChecked(true);
    // Disabling the focused interval field puts the focus aside: that is not the
    // user leaving the field, so a pending entry is not committed (the field shows
    // the stored value below), and no other field receives the focus.
    setControlEnabled(field(Field::Testzyklus), !timeGrid);

    field(Field::HFkanal)->setText(fieldText(cells, Field::HFkanal));

    const int power = limitPowerIndex(cells);
    HFpower->setCurrentIndex(power);
    if (HFpower->currentText() != HFpower->itemText(power))
        HFpower->setEditText(HFpower->itemText(power));

    // The wait time follows the address through the field's own commit rule.
    field(Field::Tantwort)->setText(waitTimeText(cells));
    TantwortExit();

    for (Field f : {Field::Testzyklus, Field::Tantwort, Field::Twdh, Field::TwdhAnzahl})
        field(f)->setText(fieldText(cells, f));

    // Ticking or clearing a box runs its click rule, as a user's click would.
    for (int i = 0; i < boxCount; ++i)
        boxes[std::size_t(i)]->setChecked(boxTicked(cells, Box(i)));

    for (Field f : {Field::Puls1, Field::Puls2, Field::Puls3, Field::Puls4, Field::halt1,
                    Field::halt2, Field::halt3, Field::halt4})
        field(f)->setText(fieldText(cells, f));
}

// --- edit fields ------------------------------------------------------------

void TFRK5M::commitAndRefresh(Field f)
{
    beepFor(commitField(image.EDATA, f, field(f)->text()).corrections);
    showdata();
}

void TFRK5M::SAdresseExit()
{
    // Every address commit also resets the repeat interval to its default for
    // the address, even when the address did not change.
    const Checked<int> address =
        commitField(image.EDATA, Field::SAdresse, field(Field::SAdresse)->text());
    beepFor(address.corrections);
    field(Field::Twdh)->setText(repeatIntervalText(address.value));
    commitAndRefresh(Field::Twdh);
    showdata();
}

void TFRK5M::TantwortExit()
{
    // Runs inside the refresh, so it does not refresh itself.
    beepFor(commitField(image.EDATA, Field::Tantwort, field(Field::Tantwort)->text()).corrections);
}

// --- check boxes, mode buttons, power list ----------------------------------

void TFRK5M::boxClick(Box b)
{
    setBox(image.EDATA, b, box(b)->isChecked());
    showdata();
}

void TFRK5M::RBereignisClick()
{
    setTimeGridMode(image.EDATA, false);
    showdata();
}

void TFRK5M::RBzeitrasterClick()
{
    setTimeGridMode(image.EDATA, true);
    showdata();
}

void TFRK5M::HFpowerChange(int index)
{
    storePowerIndex(image.EDATA, index);
    showdata();
}
