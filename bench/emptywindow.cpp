// The yardstick for the programs' start-up: an empty Qt Widgets main window,
// built with the same flags and Qt modules as the programs and shown the same
// way. bench/startup.sh measures each program as a ratio to it.
//   build/bench/emptywindow
#include <QApplication>
#include <QMainWindow>
#include <QSerialPort>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Linked like the programs: the serial port module is loaded, not used.
    QSerialPort port;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Empty main window"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
