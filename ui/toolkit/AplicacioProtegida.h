#pragma once

#include <QApplication>

class Missatges;

// The program's application object. An exception that escapes an event handler would end the
// program with every loaded spectrum; here it ends that handler instead, with a message, and the
// program goes on with its store as the handler left it.
class AplicacioProtegida : public QApplication {
    Q_OBJECT
public:
    AplicacioProtegida(int& argc, char** argv);

    // Where the message goes; until it is given, the exception is only stopped.
    void posaMissatges(Missatges* missatges) { m_missatges = missatges; }

    bool notify(QObject* receptor, QEvent* event) override;

private:
    void avisa();

    Missatges* m_missatges = nullptr;
    bool m_avisant = false;
};
