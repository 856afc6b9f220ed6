#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

// Drive list: this machine's drives (on Linux the root and the mounted volumes, on Windows the letters).
class LlistaUnitats : public QComboBox {
    Q_OBJECT
public:
    explicit LlistaUnitats(QWidget* parent = nullptr);
    // Root path of the chosen drive ("/" or "C:/").
    QString unitat() const;
    // Chooses the drive whose root is `arrel`; false when it is not in the list.
    bool posaUnitat(const QString& arrel);
    void actualitza();
signals:
    void canvi(); // the user chose another drive

private:
    bool m_omplint = false;
};

// Folder list: the current path and its folders. Double click (or Enter) on a folder moves into it.
class LlistaCarpetes : public QListWidget {
    Q_OBJECT
public:
    explicit LlistaCarpetes(QWidget* parent = nullptr);
    QString path() const { return m_path; }
    // Moves to a folder (or a drive's root); false and nothing changed when it is not there or not ready.
    bool posaCami(const QString& path);
signals:
    void canvi(); // the path changed

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void obre(QListWidgetItem* item);
    void omple();

    QString m_path;
};

// File list: a folder's files matching a pattern ("*.*" matches every file, names without a dot too).
class LlistaFitxers : public QListWidget {
    Q_OBJECT
public:
    explicit LlistaFitxers(QWidget* parent = nullptr);
    QString path() const { return m_path; }
    void posaCami(const QString& path);
    QString pattern() const { return m_pattern; }
    void posaPatro(const QString& pattern);
    // Name of the selected file as the list shows it, empty when none.
    QString fitxerSeleccionat() const;
    // Its name as the folder holds it, byte for byte (a name need not be UTF-8).
    QByteArray fitxerSeleccionatBrut() const;
    // Selects the file of that name, as a click would but without its event; false when not listed.
    bool selecciona(const QString& nom);
    void actualitza();
    // Whether a file name matches a pattern list such as "*.*" or "*.cal;*.pca" (case-insensitive).
    static bool coincideix(const QString& nom, const QString& patro);
signals:
    void clicat(); // a file was clicked

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
};
