// The application object's guard: an exception thrown by any event handler ends that handler with one
// message and the program goes on handling events.
#include "AplicacioProtegida.h"
#include "MissatgesFals.h"
#include "Textos.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <new>
#include <stdexcept>

namespace {

enum Tipus { BadAlloc, Runtime, Enter };

[[noreturn]] void llanca(int tipus)
{
    if (tipus == BadAlloc)
        throw std::bad_alloc();
    if (tipus == Runtime)
        throw std::runtime_error("prova");
    throw 42;
}

// A widget whose mouse press throws, then counts the presses that get through.
class Llancadora : public QWidget {
public:
    int tipus = BadAlloc;
    bool llanca = true;
    int premudes = 0;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        if (llanca)
            ::llanca(tipus);
        ++premudes;
    }
};

} // namespace

class TstGuarda : public QObject {
    Q_OBJECT
private slots:
    void init();
    void excepcioDunEsdeveniment_data();
    void excepcioDunEsdeveniment();
    void excepcioDunBoto();
    void excepcioDunTemporitzador();

private:
    MissatgesFals m_missatges;
};

void TstGuarda::init()
{
    m_missatges.buida();
    static_cast<AplicacioProtegida*>(qApp)->posaMissatges(&m_missatges);
}

void TstGuarda::excepcioDunEsdeveniment_data()
{
    QTest::addColumn<int>("tipus");
    QTest::newRow("memoria esgotada") << int(BadAlloc);
    QTest::newRow("excepcio estandard") << int(Runtime);
    QTest::newRow("qualsevol valor") << int(Enter);
}

void TstGuarda::excepcioDunEsdeveniment()
{
    QFETCH(int, tipus);
    Llancadora w;
    w.tipus = tipus;
    w.resize(50, 50);
    w.show();
    QTest::mouseClick(&w, Qt::LeftButton);
    QCOMPARE(m_missatges.mostrats, std::vector<std::string>{textos::errorInesperat});
    QCOMPARE(w.premudes, 0);
    // The program goes on: the next press gets through, with no message.
    w.llanca = false;
    QTest::mouseClick(&w, Qt::LeftButton);
    QCOMPARE(w.premudes, 1);
    QCOMPARE(m_missatges.mostrats.size(), std::size_t(1));
}

// A handler connected to a button, the way every command of the program is reached.
void TstGuarda::excepcioDunBoto()
{
    QPushButton boto(QStringLiteral("Obrir"));
    int clics = 0;
    connect(&boto, &QPushButton::clicked, &boto, [&clics] {
        if (++clics == 1)
            llanca(BadAlloc);
    });
    boto.show();
    QTest::mouseClick(&boto, Qt::LeftButton);
    QCOMPARE(m_missatges.mostrats, std::vector<std::string>{textos::errorInesperat});
    QTest::mouseClick(&boto, Qt::LeftButton);
    QCOMPARE(clics, 2);
    QCOMPARE(m_missatges.mostrats.size(), std::size_t(1));
    QVERIFY(!boto.isDown());
}

void TstGuarda::excepcioDunTemporitzador()
{
    int trets = 0;
    QTimer::singleShot(0, qApp, [&trets] {
        ++trets;
        llanca(Runtime);
    });
    QTRY_COMPARE(trets, 1);
    QCOMPARE(m_missatges.mostrats, std::vector<std::string>{textos::errorInesperat});
}

// The test runs inside the program's own application object, as the program does.
int main(int argc, char** argv)
{
    AplicacioProtegida app(argc, argv);
    TstGuarda test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guarda.moc"
