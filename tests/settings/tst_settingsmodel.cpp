/*
 * Drives each device's settings model the way one edit from the form reaches it. apply takes a key
 * and a text on a blank image, and the test checks the outcome's result, the number of corrections
 * the form would beep for, whether the stored value differs from the text, and exactly which cells
 * changed. refreshCorrections shows that refresh returns how many values it corrected and that
 * some derived cells are written only on refresh, not by apply. settableKeysAreCatalogued ties
 * every key the model accepts to the catalogue the model reports.
 */
#include "settings/devicekinds.h"
#include "settings/receivermodel.h"
#include "tests/support/testdata.h"

#include <QtTest>

using CellValues = QList<QPair<int, int>>;

// The settings models: one edit as the form's handler and rk5ctl make it, and
// the refresh's cells.
class TestSettingsModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void apply_data();
    void apply();
    void refreshCorrections();
    void settableKeysAreCatalogued();
};

void TestSettingsModel::apply_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<CellValues>("cells"); // changed
    QTest::addColumn<int>("result");       // SettingEdit::Result
    QTest::addColumn<int>("corrections");  // the form's beeps
    QTest::addColumn<bool>("corrected");   // stored other than given
    const int stored = int(SettingEdit::Result::Stored);
    // Timeout 1 is raised to 2 without a beep, yet still counts as corrected, so corrections and
    // corrected are independent.
    QTest::newRow("raised without a beep") << "receiver"
                                           << "timeout"
                                           << "1" << CellValues{{36, 2}} << stored << 0 << true;
    // 300 does not fit the cell; 255 is stored and counted as one correction.
    QTest::newRow("clamped with a beep") << "receiver"
                                         << "timeout"
                                         << "300" << CellValues{{36, 255}} << stored << 1 << true;
    QTest::newRow("power of no item: the box beeps itself")
        << "receiver"
        << "HFpower"
        << "5" << CellValues{{17, 3}} << stored << 0 << true;
    QTest::newRow("unit by caption") << "receiver"
                                     << "timeoutUnit"
                                     << "Minuten" << CellValues{{37, 2}} << stored << 0 << false;
    QTest::newRow("unit of no button")
        << "receiver"
        << "timeoutUnit"
        << "Tage" << CellValues{} << int(SettingEdit::Result::BadValue) << 0 << false;
    QTest::newRow("box") << "receiver"
                         << "CB9"
                         << "1" << CellValues{{33, 1}} << stored << 0 << false;
    // Storing the address also writes follow-up cells 23 and 24, and their values depend on the
    // address, as the next row shows.
    QTest::newRow("address with its follow-up")
        << "detector"
        << "SAdresse"
        << "5" << CellValues{{10, 5}, {23, 29}, {24, 1}} << stored << 0 << false;
    QTest::newRow("address 0 stored as 1")
        << "detector"
        << "SAdresse"
        << "0" << CellValues{{10, 1}, {23, 217}} << stored << 0 << true;
    // One text can be corrected more than once, and each correction counts as a beep.
    QTest::newRow("source corrected twice")
        << "outputunit"
        << "Q3"
        << "99.9" << CellValues{{18, 32}, {34, 4}} << stored << 2 << true;
    QTest::newRow("inverted flag") << "outputunit"
                                   << "CBe9"
                                   << "0" << CellValues{{52, 1}} << stored << 0 << false;
    QTest::newRow("unknown key") << "outputunit"
                                 << "Q17"
                                 << "1.1" << CellValues{} << int(SettingEdit::Result::UnknownKey)
                                 << 0 << false;
}

void TestSettingsModel::apply()
{
    QFETCH(QString, device);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(CellValues, cells);
    QFETCH(int, result);
    QFETCH(int, corrections);
    QFETCH(bool, corrected);
    ImageArray image{};
    // The model writes straight into image, which is compared whole below.
    const auto model = DeviceKinds::settingsModel(*DeviceKinds::byName(device), image);
    const EditOutcome edit = model->apply(key, text);
    QCOMPARE(int(edit.result), result);
    QCOMPARE(edit.corrections, corrections);
    QCOMPARE(edit.corrected, corrected);
    ImageArray expected{};
    for (const auto& [cell, value] : cells)
        expected[std::size_t(cell)] = std::uint8_t(value);
    // Every cell not listed must stay zero, so an edit touching any extra cell fails the row.
    QCOMPARE(image, expected);
}

void TestSettingsModel::refreshCorrections()
{
    // The detector's wait time of address 0 is corrected on every refresh.
    ImageArray detector{};
    const auto model = DeviceKinds::settingsModel(detectorProfile, detector);
    QCOMPARE(model->refresh(), 1);
    // The count stays 1, so refresh does not store a value that would leave the next refresh with
    // nothing to correct.
    QCOMPARE(model->refresh(), 1);
    model->apply(QStringLiteral("SAdresse"), QStringLiteral("2"));
    QCOMPARE(model->refresh(), 0);
    // With address 2 nothing needs correcting, and the wait time reads 49, right-aligned to five
    // characters.
    QCOMPARE(model->text(QStringLiteral("Tantwort")), QStringLiteral("   49"));

    // The receiver's channel delay follows the multiplier the model keeps.
    ImageArray receiver{};
    receiver[16] = 10;
    ReceiverModel settings(receiver);
    // Refresh writes cell 13 from channel 10, giving 30, and counts that as no correction.
    QCOMPARE(settings.refresh(), 0);
    QCOMPARE(int(receiver[13]), 30);
    settings.apply(QStringLiteral("zusmul"), QStringLiteral("  7"));
    // The surrounding spaces of the given text are dropped.
    QCOMPARE(settings.text(QStringLiteral("zusmul")), QStringLiteral("7"));
    // apply keeps the multiplier in the model only; cell 13 stays 30 until the next refresh writes
    // 70.
    QCOMPARE(int(receiver[13]), 30);
    settings.refresh();
    QCOMPARE(int(receiver[13]), 70);
}

// rk5ctl names and lists a setting by the key the model takes.
void TestSettingsModel::settableKeysAreCatalogued()
{
    for (const DeviceKinds::Device& device : DeviceKinds::devices()) {
        // A random image rather than a blank one, so the keys must be catalogued whatever the
        // contents.
        ImageArray image = randomImage();
        const auto model = device.model(image);
        const SettingsCatalogue catalogue = model->catalogue();
        // A model without settable keys would let the loop pass without checking anything.
        QVERIFY(!model->settableKeys().isEmpty());
        for (const QString& key : model->settableKeys())
            QVERIFY2(findSetting(catalogue, key), qPrintable(key));
    }
}

QTEST_GUILESS_MAIN(TestSettingsModel)
#include "tst_settingsmodel.moc"
