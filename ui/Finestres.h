#pragma once

class QString;
class QWidget;
class Form2;
class Motor;
class Missatges;
struct Magatzem;

// How the windows reach each other and the shared services. Each window is created once and
// afterwards only shown and hidden.
class Finestres {
public:
    virtual ~Finestres() = default;
    virtual Magatzem& magatzem() = 0;
    virtual Missatges& missatges() = 0;
    virtual Motor& motor() = 0;
    // The main window Form1, the viewer Form2 and the splash window Form4. The first reference to the
    // viewer runs its creation steps.
    virtual QWidget& form1() = 0;
    virtual Form2& form2() = 0;
    virtual QWidget& form4() = 0;
    // The main window's calibration boxes take M, N and the unit, applied as its "OK" applies them.
    virtual void aplicaCalibrat(const QString& M, const QString& N, const QString& unitats) = 0;
};
