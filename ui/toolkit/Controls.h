#pragma once

// The 1990s controls the windows are made of, on Qt Widgets. Each is built on the Qt class that already
// carries the accessible role a user expects, so screen readers read them as they are.

#include "Imatges.h"
#include "Paleta.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

// 3-D panel: a bevelled rectangle with an optional centred caption; a container.
class Panell3D : public QFrame {
    Q_OBJECT
public:
    explicit Panell3D(QWidget* parent = nullptr);
    void posaCaption(const QString& caption);
    QString caption() const { return m_caption; }
    void posaColorCaption(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QColor m_captionColor;
};

// 3-D frame: a group box with a bevelled edge and a caption at the top; disabling it disables its contents.
class Marc3D : public QGroupBox {
    Q_OBJECT
public:
    explicit Marc3D(QWidget* parent = nullptr);
    explicit Marc3D(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// 3-D button: caption and/or picture.
class Boto3D : public QPushButton {
    Q_OBJECT
public:
    explicit Boto3D(QWidget* parent = nullptr);
    explicit Boto3D(const QString& caption, QWidget* parent = nullptr);
    void posaPicture(const QPixmap& picture);
    QPixmap picture() const { return m_picture; }
    void posaColorCaption(const QColor& color);
    QColor captionColor() const { return m_captionColor; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QColor m_captionColor;
};

// Plain push button.
class BotoPush : public QPushButton {
    Q_OBJECT
public:
    explicit BotoPush(QWidget* parent = nullptr);
    explicit BotoPush(const QString& caption, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Label: caption shown as it stands (blanks kept); raises clicada() on a left click.
class Etiqueta : public QLabel {
    Q_OBJECT
public:
    explicit Etiqueta(QWidget* parent = nullptr);
    explicit Etiqueta(const QString& caption, QWidget* parent = nullptr);
    void posaCaption(const QString& caption) { setText(caption); }
    QString caption() const { return text(); }
    void posaColors(const QColor& text, const QColor& fons);
    void posaVora(bool border);
signals:
    void clicada();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Single-line text box.
class QuadreText : public QLineEdit {
    Q_OBJECT
public:
    explicit QuadreText(QWidget* parent = nullptr);
};

// 3-D check box.
class Casella3D : public QCheckBox {
    Q_OBJECT
public:
    explicit Casella3D(QWidget* parent = nullptr);
    explicit Casella3D(const QString& caption, QWidget* parent = nullptr);
};

// 3-D option button; the options of one container are mutually exclusive.
class Opcio3D : public QRadioButton {
    Q_OBJECT
public:
    explicit Opcio3D(QWidget* parent = nullptr);
    explicit Opcio3D(const QString& caption, QWidget* parent = nullptr);
};

// Two-state picture button: stays down (checked) or up; buttons sharing a parent are exclusive.
class BotoDosEstats : public QToolButton {
    Q_OBJECT
public:
    explicit BotoDosEstats(QWidget* parent = nullptr);
    bool valor() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Gauge: a value 0 to 100 drawn as a bar filling the inner area from the left or as a needle over a dial,
// over its background picture within its inner margins (pixels of the picture). Every value set is its
// value at once; the screen follows at the next paint of the window (at most once per pass of the event
// loop, however many values came meanwhile). Opaque: its repaint never paints what lies under it.
class Galga : public QProgressBar {
    Q_OBJECT
public:
    enum class Estil { Barra, Agulla };
    explicit Galga(QWidget* parent = nullptr);
    void posaEstil(Estil estil);
    void posaFons(const QPixmap& fons);
    void posaMarges(int esquerra, int dalt, int dreta, int baix);
    void posaColorBarra(const QColor& barra, const QColor& fons);
    // Sets the value; when it differs from the shown one, a repaint is asked for, not made.
    void posaValor(int valor);
    Estil estil() const { return m_estil; }
    // The inner area in widget pixels: the picture's inner margins, scaled with the picture.
    QRectF areaInterior() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Estil m_estil = Estil::Barra;
    QPixmap m_fons;
    QMargins m_marges;
    QColor m_barra{255, 0, 0};
    QColor m_fonsBarra = paleta::gris;
};

// Spin button: a pair of arrows raising amunt() and avall().
class BotoGir : public QWidget {
    Q_OBJECT
public:
    explicit BotoGir(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Which half is held down: 1 up, -1 down, 0 none.
    int premut() const { return m_premut; }
signals:
    void amunt();
    void avall();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_premut = 0; // 1 up, -1 down
};

// Combo box.
class Combo : public QComboBox {
    Q_OBJECT
public:
    explicit Combo(QWidget* parent = nullptr);
};

// Picture: shows an icon; raises clicada().
class Imatge : public QLabel {
    Q_OBJECT
public:
    explicit Imatge(QWidget* parent = nullptr);
    void posaPicture(const QPixmap& picture);
    void posaColorFons(const QColor& color);
signals:
    void clicada();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Line control over a picture area, given by its two end points in the parent's twips; transparent for
// the mouse. It covers its parent and paints the one line.
class LiniaControl : public QWidget {
    Q_OBJECT
public:
    explicit LiniaControl(QWidget* parent = nullptr);
    void posaPunts(double x1, double y1, double x2, double y2);
    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }
    void posaX1(double v);
    void posaY1(double v);
    void posaX2(double v);
    void posaY2(double v);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cobreixPare();

    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    QColor m_color{0, 0, 0};
};

// A top-level window: caption, background picture drawn unscaled from the top-left corner, opens
// maximized; controls are placed on its central widget (client area) in twips.
class Finestra : public QMainWindow {
    Q_OBJECT
public:
    explicit Finestra(QWidget* parent = nullptr);
    void posaImatgeFons(const QPixmap& fons);
    // One of the program's pictures, read the first time the window is shown: a window built hidden
    // at start-up costs nothing for it until then.
    void posaImatgeFons(Dibuix fons);
    // The client area the layout places controls on.
    QWidget* client() const { return m_client; }
    // Where the client area (below the menu bar) lies on the screen when the window is restored.
    void posaRestaurada(const QRect& client);
    // Showing always opens the window maximized, in front and with the keyboard.
    void setVisible(bool visible) override;
    // Hides the window and gives back its native window and the screen-sized image behind it, which a
    // hidden window would keep; showing it again makes them anew.
    void amagaIAllibera();

protected:
    void changeEvent(QEvent* event) override;

private:
    QRect geometriaRestaurada() const;

    QWidget* m_client;
    std::optional<Dibuix> m_fonsPendent;
    // The picture shown behind the controls while the window is shown; a hidden window gives it back.
    std::optional<Dibuix> m_fons;
    // The program's pictures its picture controls showed when it was hidden, given back meanwhile.
    std::vector<std::pair<QPointer<Imatge>, Dibuix>> m_imatgesDeixades;
    QRect m_restaurada;
};
