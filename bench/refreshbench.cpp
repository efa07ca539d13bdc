// Times one refresh of each main window that changes every control: the image is
// flipped (every bit inverted) before each refresh, so every box, button and field
// changes state, as after a readout.
//   build/bench/refreshbench [repetitions]
#include "detector/urk5m.h"
#include "frame/platformservices.h"
#include "outputunit/urk5oc1.h"
#include "receiver/urk5e.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

class QuietPlatform : public PlatformServices
{
public:
    void beep() override {}
};

template <class Window> void measure(const char* name, int repetitions)
{
    Window window;
    window.show();
    QApplication::processEvents();
    std::vector<double> micros;
    micros.reserve(std::size_t(repetitions));
    for (int i = 0; i < repetitions; ++i) {
        // Alternate between an image and its complement, from a pattern that
        // differs in every cell.
        ImageArray cells{};
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = std::uint8_t(i % 2 ? ~(c * 37 + 11) : (c * 37 + 11));
        window.settings().load(cells);
        QElapsedTimer timer;
        timer.start();
        window.showdata();
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
        QApplication::processEvents(); // paint, as the event loop would between refreshes
    }
    std::sort(micros.begin(), micros.end());
    std::printf("%-10s refresh, every control changed: median %.0f us, min %.0f us, max %.0f us "
                "(%d runs)\n",
                name, micros[micros.size() / 2], micros.front(), micros.back(), repetitions);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPlatform platform;
    setPlatform(&platform);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    measure<TFRK5E>("RK5E", repetitions);
    measure<TFRK5EOC1>("RK5E_DE16", repetitions);
    measure<TFRK5M>("TLWX22", repetitions);
    setPlatform(nullptr);
    return 0;
}
