#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

// A long task on the main thread (a file load) while the windows keep being drawn: once a display
// frame has passed, the events waiting are handled, but not the user's input, which waits for the end;
// so the gauges move and an uncovered window is drawn again. Whatever must not start inside the task
// (another load, the exit question) is kept for its end.
class CarregaVisible {
public:
    using Rellotge = std::function<std::chrono::nanoseconds()>;

    // The frame is the display's of `finestra` (its screen's refresh rate).
    explicit CarregaVisible(QWidget* finestra);

    bool enCurs() const { return m_enCurs; }

    // Runs `tasca` and gives what it gave; once it has ended, what was kept for its end runs from the
    // event loop, in order.
    template <class Tasca> auto executa(Tasca&& tasca) -> decltype(tasca())
    {
        Guarda guarda(*this);
        return tasca();
    }

    // From inside the task, as it goes: the waiting events, if a frame has passed since the last time
    // (or since the start).
    void avanca();

    // Runs `accio` once no task runs: after the running one ends, or at once.
    void enAcabar(std::function<void()> accio);

    // Tests: another clock for every load (nullptr gives the steady clock back).
    static void posaRellotge(Rellotge rellotge);
    // The frame's length used.
    std::chrono::nanoseconds fotograma() const;

private:
    struct Guarda {
        explicit Guarda(CarregaVisible& c);
        ~Guarda();
        CarregaVisible& c;
    };

    static std::chrono::nanoseconds ara();

    QPointer<QWidget> m_finestra;
    bool m_enCurs = false;
    std::chrono::nanoseconds m_darrer{0};
    std::vector<std::function<void()>> m_perDespres;
};
