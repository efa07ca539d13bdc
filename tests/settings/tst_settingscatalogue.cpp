/*
 * Checks that each device's settings catalogue, the list of named settings with the cell bits each
 * one reads, agrees with both the image and the form. Flipping a catalogued bit changes only its
 * own setting's text, and every edit the form's rules can make writes only catalogued bits.
 * compareSettings must name changed settings before cells no setting covers, and chosen cell
 * values must read as the form shows them. The devices table ties each device's catalogue function
 * to the profile its settings model is built from, and catalogueRows turns that table into data
 * rows. formEdits reads the field list from a model over a blank image and later applies each edit
 * to any image through a fresh model.
 */
#include "settings/detectorsettings.h"
#include "settings/devicekinds.h"
#include "settings/outputsettings.h"
#include "settings/receiversettings.h"
#include "tests/support/beepcounter.h"

#include <QSet>
#include <QTest>
#include <functional>

namespace {

using CatalogueOf = SettingsCatalogue (*)(const ImageArray&);
using Edit = std::function<void(ImageArray&)>;

// One row of the devices table: the name doubles as the data-row name, and the profile is what
// DeviceKinds::settingsModel builds the form's model from.
struct Device
{
    const char* name;
    CatalogueOf catalogue;
    const DeviceProfile* profile;
};

// Indexed by the int "device" column, which valuesReadAsTheFormShowsThem_data writes as literals
// (0 receiver, 1 output unit, 2 detector), so this order must not change.
const Device devices[] = {
    {"receiver", ReceiverSettings::catalogue, &receiverProfile},
    {"output unit", OutputSettings::catalogue, &outputUnitProfile},
    {"detector", DetectorSettings::catalogue, &detectorProfile},
};

// A varied image, so that flips start from set and from clear bits.
ImageArray sampleImage()
{
    ImageArray image{};
    // Each byte is (i*37+11) mod 256: i=0 gives 11, i=1 gives 48, i=7 gives 270-256=14.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = std::uint8_t((i * 37 + 11) & 0xFF);
    return image;
}

// The bits the catalogue covers, cell by cell.
std::array<std::uint8_t, 128> covered(const SettingsCatalogue& c)
{
    // Indexed by cell number, so every catalogued cell must lie below 128; a cell listed by
    // several settings gets the OR of their masks.
    std::array<std::uint8_t, 128> bits{};
    for (const SettingEntry& e : c)
        for (const CellBits& b : e.bits)
            bits[std::size_t(b.cell)] |= b.mask;
    return bits;
}

// Every edit the device's form can make, applied through the device's settings
// model as the form's rules apply them: each field at its largest, each box
// flipped, the power without an item, each of the device's own values, and the
// refresh after every field at its largest (the receiver's multiplier among them).
std::vector<Edit> formEdits(const Device& d)
{
    const DeviceProfile* profile = d.profile;
    // A fresh model is built over whatever image the edit later receives, so the edit does not
    // stay bound to the blank image the fields were read from.
    const auto apply = [profile](ImageArray& image, const QString& key, const QString& text) {
        DeviceKinds::settingsModel(*profile, image)->apply(key, text);
    };
    std::vector<Edit> edits;
    ImageArray none{};
    // The field list comes from a model over a blank image, while the edits run on other bases
    // too.
    for (const SettingField& f : DeviceKinds::settingsModel(*profile, none)->fields()) {
        const QString key = f.key;
        switch (f.rule) {
        case SettingField::Rule::Number:
            // 65535 is far past what a one-byte cell holds, so whatever the field's rule stores
            // for an over-large number, including any cells it writes with it, gets checked.
            edits.push_back([=](ImageArray& i) { apply(i, key, QStringLiteral("65535")); });
            break;
        case SettingField::Rule::Box:
            edits.push_back([=](ImageArray& i) {
                // The tick state is read from the image being edited, so the same edit sets the
                // box on one base and clears it on another.
                apply(i, key, isTicked(i, f) ? QStringLiteral("0") : QStringLiteral("1"));
            });
            break;
        case SettingField::Rule::Power:
            // "x" names no power item, so what the model writes for an unusable power choice is
            // exercised.
            edits.push_back([=](ImageArray& i) { apply(i, key, QStringLiteral("x")); });
            break;
        case SettingField::Rule::Own:
            // Every text is tried on every own field, one edit per pair, so texts that belong to
            // another own field are included too.
            for (const char* text : {"255.255", "RBoff", "RBsec", "RBmin", "RBstd"})
                edits.push_back([=](ImageArray& i) { apply(i, key, QLatin1String(text)); });
            break;
        }
    }
    // All number fields are pushed to their largest in one model before refresh, so cells that
    // refresh derives from those values are checked against the catalogue as well.
    edits.push_back([profile](ImageArray& i) {
        const auto model = DeviceKinds::settingsModel(*profile, i);
        for (const SettingField& f : model->fields())
            if (f.rule == SettingField::Rule::Number)
                model->apply(f.key, QStringLiteral("65535"));
        model->refresh();
    });
    return edits;
}

void catalogueRows()
{
    QTest::addColumn<int>("device");
    // One row per entry of devices; the bound 3 is the table's length.
    for (int d = 0; d < 3; ++d)
        QTest::newRow(devices[d].name) << d;
}

} // namespace

class TestSettingsCatalogue : public QObject
{
    Q_OBJECT

private slots:

    void eachBitChangesOnlyItsSetting();
    void eachBitChangesOnlyItsSetting_data() { catalogueRows(); }
    void formEditsStayInsideTheCatalogue_data() { catalogueRows(); }
    void formEditsStayInsideTheCatalogue();
    void comparisonNamesSettingsThenUncoveredCells();
    void comparisonShowsHiddenChangesAsCells();
    void valuesReadAsTheFormShowsThem_data();
    void valuesReadAsTheFormShowsThem();

private:
    BeepCounter beeps; // edits that correct must not reach a real beep
};

// Flipping any bit of a setting changes no other setting's text; in an empty
// image, flipping the lowest bit of each of its cells changes its own. (From
// other images some flips show alike: a power of 200 shows as 10 dBm like 201.)
void TestSettingsCatalogue::eachBitChangesOnlyItsSetting()
{
    QFETCH(int, device);
    const Device& d = devices[device];
    // Two passes: a zero image and the sample image; only the zero pass (empty) runs the
    // own-change check below.
    for (const ImageArray& base : {ImageArray{}, sampleImage()}) {
        const bool empty = base == ImageArray{};
        const SettingsCatalogue before = d.catalogue(base);
        QSet<QString> keys;
        for (const SettingEntry& e : before)
            keys.insert(e.key);
        // Keys must be unique; a duplicate would make the set smaller than the entry count.
        QCOMPARE(keys.size(), qsizetype(before.size()));

        for (std::size_t k = 0; k < before.size(); ++k) {
            for (const CellBits& cb : before[k].bits) {
                for (int bit = 0; bit < 8; ++bit) {
                    const auto mask = std::uint8_t(1u << bit);
                    // Only bits in this setting's mask for the cell are flipped; bits of the cell
                    // owned by other settings or by none are skipped.
                    if (!(cb.mask & mask))
                        continue;
                    ImageArray image = base;
                    image[std::size_t(cb.cell)] ^= mask;
                    const SettingsCatalogue after = d.catalogue(image);
                    QCOMPARE(after.size(), before.size());
                    for (std::size_t j = 0; j < after.size(); ++j) {
                        // Entries are matched by index, which relies on the catalogue listing the
                        // same entries in the same order for every image; any other entry whose
                        // text moved means the bit leaks into it.
                        if (j != k && after[j].value != before[j].value)
                            QFAIL(qPrintable(QStringLiteral("cell %1 bit %2 of %3 changed %4")
                                                 .arg(cb.cell)
                                                 .arg(bit)
                                                 .arg(before[k].key, after[j].key)));
                    }
                    // mask-1 has ones below the flipped bit, so this is the mask's lowest bit: for
                    // mask 0x30, bit 4 gives 0x30&0x0F=0 (lowest) and bit 5 gives 0x30&0x1F=0x10
                    // (not lowest).
                    const bool lowest = empty && (cb.mask & (mask - 1)) == 0;
                    if (lowest && after[k].value == before[k].value)
                        QFAIL(qPrintable(QStringLiteral("cell %1 bit %2 leaves %3 at %4")
                                             .arg(cb.cell)
                                             .arg(bit)
                                             .arg(before[k].key, before[k].value)));
                }
            }
        }
    }
}

void TestSettingsCatalogue::formEditsStayInsideTheCatalogue()
{
    QFETCH(int, device);
    const Device& d = devices[device];
    // The covered bits come from the catalogue of a blank image and are used for both bases, so
    // the covered set must not depend on the image.
    const auto bits = covered(d.catalogue({}));
    int n = 0;
    for (const Edit& edit : formEdits(d)) {
        for (const ImageArray& base : {ImageArray{}, sampleImage()}) {
            ImageArray image = base;
            edit(image);
            for (int cell = 0; cell < 128; ++cell) {
                const auto changed =
                    std::uint8_t(image[std::size_t(cell)] ^ base[std::size_t(cell)]);
                // changed holds every bit the edit flipped; any of them outside the covered mask
                // fails, e.g. changed 0x0C against covered 0x04 leaves 0x08.
                if (changed & ~bits[std::size_t(cell)])
                    QFAIL(
                        qPrintable(QStringLiteral("edit %1 writes uncatalogued bits %2 of cell %3")
                                       .arg(n)
                                       .arg(changed, 0, 16)
                                       .arg(cell)));
            }
        }
        // n follows formEdits order, so the number in a failure message is the edit's position in
        // that list.
        ++n;
    }
}

void TestSettingsCatalogue::comparisonNamesSettingsThenUncoveredCells()
{
    ImageArray a{};
    ImageArray b{};
    b[16] = 7; // channel
    // This marks detector 5 as expected, which the result shows as a change to cell 32.
    ReceiverSettings::setExpected(b, 5, true);
    b[11] = 0x08; // a bit of the mode cell no control shows
    b[60] = 1;    // programmed, no setting
    b[120] = 1;   // beyond the programmed span
    const auto diff = compareSettings(ReceiverSettings::catalogue(a), a,
                                      ReceiverSettings::catalogue(b), b, receiverProfile.progCount);
    QStringList lines;
    for (const SettingDifference& d : diff) {
        QStringList cells;
        for (int c : d.cells)
            cells << QString::number(c);
        // Each difference is flattened to name|valueA|valueB|cells, so one list comparison checks
        // names, both texts, the cells and the order.
        lines << d.name + QLatin1Char('|') + d.valueA + QLatin1Char('|') + d.valueB +
                     QLatin1Char('|') + cells.join(QLatin1Char(','));
    }
    // Named settings come before the cell entries, and an uncovered bit of a catalogued cell (11)
    // is reported as the whole cell's raw byte, 0 to 8.
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("Anwesenheitsliste: Melder 5|nicht erwartet|erwartet|32"),
                        QStringLiteral("HF-Modul: Frequenzkanal|0|7|16"),
                        QStringLiteral("Zelle 11|0|8|11"),
                        QStringLiteral("Zelle 60|0|1|60"),
                    }));
}

// A change the form cannot show still changes the device when programmed.
void TestSettingsCatalogue::comparisonShowsHiddenChangesAsCells()
{
    ImageArray a{};
    a[ReceiverSettings::powerCell] = 3;
    a[ReceiverSettings::unitCell] = 0;
    ImageArray b = a;
    b[ReceiverSettings::powerCell] = 200;
    b[ReceiverSettings::unitCell] = 3;
    // Both pairs read alike, so no named setting differs and only the two cells are reported by
    // number, 17 before 37.
    const auto diff = compareSettings(ReceiverSettings::catalogue(a), a,
                                      ReceiverSettings::catalogue(b), b, receiverProfile.progCount);
    QCOMPARE(diff.size(), std::size_t(2));
    QCOMPARE(diff[0].name, QStringLiteral("Zelle 17"));
    QCOMPARE(diff[1].name, QStringLiteral("Zelle 37"));
    // A cell entry carries the raw byte, 3, not the unit's text.
    QCOMPARE(diff[1].valueB, QStringLiteral("3"));
    // Identical images give no differences whatever the span.
    QVERIFY(
        compareSettings(ReceiverSettings::catalogue(a), a, ReceiverSettings::catalogue(a), a, 100)
            .empty());
}

void TestSettingsCatalogue::valuesReadAsTheFormShowsThem_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("cellValue");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    // Power 200 reads the same text as a lower value, which is why the bit-flip test only asks the
    // lowest bit to change its setting.
    QTest::newRow("receiver power clamped") << 0 << 17 << 200 << "HFpower"
                                            << "HF-Modul: Sendeleistung"
                                            << "10 dBm";
    QTest::newRow("receiver raster") << 0 << 12 << 100 << "raster"
                                     << "Geräte-Grundeinstellung: Abfrage-Zeitraster"
                                     << "100 x 0,1 s";
    QTest::newRow("receiver unit") << 0 << 37 << 2 << "timeoutUnit"
                                   << "Empfangstoleranz pro Melder: Einheit"
                                   << "Minuten";
    QTest::newRow("receiver unknown unit") << 0 << 37 << 3 << "timeoutUnit"
                                           << "Empfangstoleranz pro Melder: Einheit"
                                           << "- keine Prüfung -";
    QTest::newRow("receiver version") << 0 << 88 << 1 << "Softwareversion"
                                      << "Softwareversion"
                                      << "1.00";
    QTest::newRow("receiver checksum") << 0 << 89 << 42 << "Pruefsumme"
                                       << "Prüfsumme"
                                       << "42";
    // A source value with no matching choice shows as the raw number with one decimal place.
    QTest::newRow("output source out of range") << 1 << 17 << 200 << "Q2"
                                                << "Ausgang 2: Quelle"
                                                << "200.0";
    // Cell 52's top bit is output 16's box and reads inverted: a set bit shows as "nein"; the
    // model test's CBe9 row stores the low bit of the same cell when the box is cleared.
    QTest::newRow("output off inverted") << 1 << 52 << 128 << "CBe16"
                                         << "Ausgang 16: on (aktiviert den Ausgang)"
                                         << "nein";
    QTest::newRow("output blink time") << 1 << 50 << 5 << "Fehlerblink"
                                       << "Fehler-Blinkfrequenz"
                                       << "5 x 10 ms";
    // 0x39 is 57; only the low byte is set, so the whole interval reads 57 sec.
    QTest::newRow("detector interval low byte") << 2 << 19 << 0x39 << "Testzyklus"
                                                << "Geräte-Grundeinstellung: autom. Meldeintervall"
                                                << "57 sec";
    QTest::newRow("detector hold") << 2 << 40 << 12 << "halt4"
                                   << "digitale Eingänge: Eingang 4 min. Haltezeit"
                                   << "12 x100 ms";
    QTest::newRow("detector no hold at low level")
        << 2 << 41 << 0x80 << "CBnoH4"
        << "digitale Eingänge: Eingang 4 LowPegel ohne Haltzeit"
        << "ja";
}

void TestSettingsCatalogue::valuesReadAsTheFormShowsThem()
{
    QFETCH(int, device);
    QFETCH(int, cell);
    QFETCH(int, cellValue);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, value);
    ImageArray image{};
    image[std::size_t(cell)] = std::uint8_t(cellValue);
    const SettingsCatalogue c = devices[device].catalogue(image);
    // A null result means the key is not catalogued for this image; QVERIFY ends the row before
    // the dereference.
    const SettingEntry* e = findSetting(c, key);
    QVERIFY(e);
    QCOMPARE(e->name, name);
    QCOMPARE(e->value, value);
}

QTEST_GUILESS_MAIN(TestSettingsCatalogue)
#include "tst_settingscatalogue.moc"
