// The yardsticks for the programs' start-up: an empty Qt Widgets main window,
// built with the same flags and Qt modules as the programs and shown the same
// way. bench/startup.sh measures each program as a ratio to it.
//   build/bench/emptywindow          paints no text at all
//   build/bench/emptywindow --text   shows one line of text in the default font:
//                                    what any window with text pays for the font
//                                    database, fontconfig and the first glyphs
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSerialPort>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool text = QCoreApplication::arguments().contains(QStringLiteral("--text"));
    // Linked like the programs: the serial port module is loaded, not used.
    QSerialPort port;
    QMainWindow window;
    window.setWindowTitle(text ? QStringLiteral("Empty main window with text")
                               : QStringLiteral("Empty main window"));
    if (text)
        window.setCentralWidget(new QLabel(QStringLiteral("One line of text")));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
