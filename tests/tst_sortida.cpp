#include "BancMotor.h"
#include "Textos.h"

#include <QtTest>

#include <memory>

class TstSortida : public QObject {
    Q_OBJECT

private slots:
    void init() { b = std::make_unique<BancMotor>(); }
    void pregunta_data();
    void pregunta();

private:
    std::unique_ptr<BancMotor> b;
};

void TstSortida::pregunta_data()
{
    QTest::addColumn<bool>("si");
    QTest::addColumn<int>("acabat");
    QTest::newRow("si acaba") << true << 1;
    QTest::newRow("no torna") << false << 0;
}

// The question is asked once; Yes ends the program, No returns with everything as it was.
void TstSortida::pregunta()
{
    QFETCH(bool, si);
    QFETCH(int, acabat);
    b->omple(0, [](int i) { return i % 13; });
    b->m.canalInicial = 100;
    b->m.canalFinal = 400;
    b->m.escalaVertical = 5000;
    b->m.areaNeta = 321;
    b->m.fonsC = 1.5;
    b->missatges.resposta = si;

    b->motor.confirmaSortida();

    QCOMPARE(b->missatges.preguntes, std::vector<std::string>{textos::estasSegur});
    QVERIFY(b->missatges.mostrats.empty());
    QCOMPARE(b->missatges.acabat, acabat);
    QCOMPARE(int(b->m.nombreEspectres), 1);
    QCOMPARE(b->m.comptes(27, 0), 1);
    QCOMPARE(int(b->m.canalInicial), 100);
    QCOMPARE(int(b->m.canalFinal), 400);
    QCOMPARE(b->m.escalaVertical, 5000);
    QCOMPARE(b->m.areaNeta, 321);
    QCOMPARE(b->m.fonsC, 1.5);
    QCOMPARE(b->visor.general.crides().size(), std::size_t(0));
    QVERIFY(b->visor.ordresActives.empty());
}

QTEST_GUILESS_MAIN(TstSortida)
#include "tst_sortida.moc"
