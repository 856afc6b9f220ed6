#include "Llistes.h"

#include "Aparenca.h"
#include "Noms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStyledItemDelegate>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kRolCami = Qt::UserRole;
constexpr int kRolNivell = Qt::UserRole + 1;
constexpr int kRolBrut = Qt::UserRole + 2;
constexpr int kSagnat = 10;

bool menorSenseMajuscules(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// A small folder drawn by code, open for the folders of the path, closed for the sub-folders.
QIcon iconaCarpeta(bool oberta)
{
    static const QIcon icones[2] = {
        [] {
            QPixmap pm(16, 14);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(QColor(0, 0, 0));
            p.setBrush(QColor(255, 255, 0));
            p.drawPolygon(
                QPolygon({QPoint(0, 2), QPoint(5, 2), QPoint(6, 3), QPoint(14, 3), QPoint(14, 12), QPoint(0, 12)}));
            p.setPen(QColor(128, 128, 0));
            p.drawLine(1, 4, 13, 4);
            return QIcon(pm);
        }(),
        [] {
            QPixmap pm(16, 14);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(QColor(0, 0, 0));
            p.setBrush(QColor(128, 128, 0));
            p.drawPolygon(
                QPolygon({QPoint(0, 2), QPoint(5, 2), QPoint(6, 3), QPoint(13, 3), QPoint(13, 6), QPoint(0, 12)}));
            p.setBrush(QColor(255, 255, 0));
            p.drawPolygon(QPolygon({QPoint(0, 12), QPoint(3, 6), QPoint(15, 6), QPoint(12, 12)}));
            return QIcon(pm);
        }()};
    return icones[oberta ? 1 : 0];
}

// Indents each entry by its depth in the path, so the list reads as a tree of open folders.
class DelegatCarpetes : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        o.rect.adjust(index.data(kRolNivell).toInt() * kSagnat, 0, 0, 0);
        QStyledItemDelegate::paint(painter, o, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.rwidth() += index.data(kRolNivell).toInt() * kSagnat;
        return s;
    }
};

// A file's row no wider than the list, so that a long name is shortened in its middle and its end,
// where names of one series differ, stays in view.
class DelegatFitxers : public QStyledItemDelegate {
public:
    explicit DelegatFitxers(QListView* vista) : QStyledItemDelegate(vista), m_vista(vista) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(std::min(s.width(), m_vista->viewport()->width()));
        return s;
    }

private:
    QListView* m_vista;
};

} // namespace

LlistaUnitats::LlistaUnitats(QWidget* parent) : QComboBox(parent)
{
    aspecte::preparaControl(this, true);
    actualitza();
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_omplint)
            emit canvi();
    });
}

QString LlistaUnitats::unitat() const
{
    const QString arrel = currentData(kRolCami).toString();
    return arrel.isEmpty() ? QDir::rootPath() : arrel;
}

bool LlistaUnitats::posaUnitat(const QString& arrel)
{
    const int i = findData(arrel, kRolCami, Qt::MatchFixedString);
    if (i < 0)
        return false;
    setCurrentIndex(i);
    return true;
}

void LlistaUnitats::actualitza()
{
    const QString abans = currentData(kRolCami).toString();
    QList<std::pair<QString, QString>> unitats; // shown text, root path
#ifdef Q_OS_WIN
    for (const QFileInfo& d : QDir::drives()) {
        const QString arrel = d.absoluteFilePath();
        unitats.append({arrel.left(2).toLower(), arrel});
    }
#else
    unitats.append({QStringLiteral("/"), QStringLiteral("/")});
    QStringList arrels;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // Real volumes only: a block device behind them, not the kernel's and containers' own mounts.
        const QString arrel = v.rootPath();
        if (!v.isValid() || !v.isReady() || arrel == QLatin1String("/") || !v.device().startsWith("/dev/") ||
            v.fileSystemType() == "squashfs" || !QFileInfo(arrel).isDir())
            continue;
        arrels.append(arrel);
    }
    std::sort(arrels.begin(), arrels.end(), menorSenseMajuscules);
    arrels.removeDuplicates();
    for (const QString& a : arrels)
        unitats.append({a, a});
#endif
    m_omplint = true;
    clear();
    for (const auto& [text, arrel] : unitats)
        addItem(text, arrel);
    int i = findData(abans, kRolCami);
    setCurrentIndex(i >= 0 ? i : 0);
    m_omplint = false;
}

LlistaCarpetes::LlistaCarpetes(QWidget* parent) : QListWidget(parent)
{
    aspecte::preparaControl(this, true);
    setItemDelegate(new DelegatCarpetes(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &LlistaCarpetes::obre);
    posaCami(QDir::currentPath());
}

bool LlistaCarpetes::posaCami(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    // A folder that is not there, or cannot be listed, is a drive that is not ready: nothing changes.
    if (!fi.exists() || !fi.isDir() || !fi.isReadable() || !fi.isExecutable())
        return false;
    const QDir dir(fi.absoluteFilePath());
    if (!dir.isReadable())
        return false;
    const QString nou = QDir::cleanPath(dir.absolutePath());
    const bool canviat = nou != m_path;
    m_path = nou;
    omple();
    if (canviat)
        emit canvi();
    return true;
}

void LlistaCarpetes::omple()
{
    clear();
    // The path from its root down, one open folder per level.
    QStringList cadena;
    QDir d(m_path);
    while (true) {
        cadena.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    int nivell = 0;
    for (const QString& cami : cadena) {
        const QDir dc(cami);
        const QString nom = dc.isRoot() ? QDir::toNativeSeparators(cami) : dc.dirName();
        auto* item = new QListWidgetItem(iconaCarpeta(true), nom, this);
        item->setData(kRolCami, cami);
        item->setData(kRolNivell, nivell++);
    }
    const int actual = count() - 1;
    // Then the folders inside the current one.
    // Real folders and links to folders only: a link to a device or a file is not a place to go.
    QStringList fills;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(QFile::encodeName(m_path).toStdString(), ec), fi; !ec && it != fi;
         it.increment(ec)) {
        const std::string nom = it->path().filename().native();
        std::error_code ec2;
        if (nom.empty() || nom[0] == '.' || !std::filesystem::is_directory(it->status(ec2)))
            continue;
        fills.append(QFile::decodeName(QByteArray::fromStdString(nom)));
    }
    std::sort(fills.begin(), fills.end(), menorSenseMajuscules);
    for (const QString& nom : fills) {
        auto* item = new QListWidgetItem(iconaCarpeta(false), noms::visible(nom), this);
        item->setData(kRolCami, QDir(m_path).absoluteFilePath(nom));
        item->setData(kRolNivell, nivell);
    }
    setCurrentRow(actual);
}

void LlistaCarpetes::obre(QListWidgetItem* item)
{
    if (item)
        posaCami(item->data(kRolCami).toString());
}

void LlistaCarpetes::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        obre(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

LlistaFitxers::LlistaFitxers(QWidget* parent) : QListWidget(parent)
{
    aspecte::preparaControl(this, true);
    // Names that differ only at their end must not look the same.
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegate(new DelegatFitxers(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item)
            emit clicat();
    });
}

void LlistaFitxers::posaCami(const QString& path)
{
    m_path = path;
    actualitza();
}

void LlistaFitxers::posaPatro(const QString& pattern)
{
    m_pattern = pattern;
    actualitza();
}

QString LlistaFitxers::fitxerSeleccionat() const
{
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QByteArray LlistaFitxers::fitxerSeleccionatBrut() const
{
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? item->data(kRolBrut).toByteArray() : QByteArray();
}

bool LlistaFitxers::selecciona(const QString& nom)
{
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* it = item(i);
        if (it->text() == nom) {
            setCurrentItem(it);
            it->setSelected(true);
            scrollToItem(it);
            return true;
        }
    }
    return false;
}

namespace {
// The patterns of a ";"-separated list; an empty list stands for every file.
QList<QRegularExpression> compilaPatrons(const QString& patro, bool& tots)
{
    QList<QRegularExpression> res;
    tots = false;
    for (const QString& brut : patro.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = brut.trimmed();
        if (p.isEmpty())
            continue;
        // "*.*" is every file, a name without a dot included, as the old file lists had it.
        if (p == QLatin1String("*.*") || p == QLatin1String("*")) {
            tots = true;
            return {};
        }
        res.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                      QRegularExpression::CaseInsensitiveOption));
    }
    tots = res.isEmpty();
    return res;
}

bool coincideixAmb(const QString& nom, const QList<QRegularExpression>& patrons, bool tots)
{
    if (tots)
        return true;
    return std::any_of(patrons.begin(), patrons.end(),
                       [&](const QRegularExpression& re) { return re.match(nom).hasMatch(); });
}
} // namespace

bool LlistaFitxers::coincideix(const QString& nom, const QString& patro)
{
    bool tots = false;
    const QList<QRegularExpression> patrons = compilaPatrons(patro, tots);
    return coincideixAmb(nom, patrons, tots);
}

void LlistaFitxers::actualitza()
{
    clear();
    if (m_path.isEmpty())
        return;
    bool tots = false;
    const QList<QRegularExpression> patrons = compilaPatrons(m_pattern, tots);
    // Read byte for byte: a name that is not UTF-8 is listed too, shown with replacement characters,
    // and opened by its own bytes.
    QList<std::pair<QString, QByteArray>> noms; // shown, as the folder holds it
    std::error_code ec;
    for (std::filesystem::directory_iterator it(QFile::encodeName(m_path).toStdString(), ec), fi; !ec && it != fi;
         it.increment(ec)) {
        const std::string nom = it->path().filename().native();
        std::error_code ec2;
        // Files and links to files, hidden ones left out, as the folder list leaves its own out.
        if (nom.empty() || nom[0] == '.' || !std::filesystem::is_regular_file(it->status(ec2)))
            continue;
        const QByteArray brut = QByteArray::fromStdString(nom);
        const QString vist = noms::visible(brut);
        if (coincideixAmb(vist, patrons, tots))
            noms.append({vist, brut});
    }
    std::sort(noms.begin(), noms.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? menorSenseMajuscules(a.first, b.first) : a.second < b.second;
    });
    for (const auto& [vist, brut] : noms) {
        auto* item = new QListWidgetItem(vist, this);
        item->setData(kRolBrut, brut);
        item->setToolTip(vist);
    }
}

void LlistaFitxers::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // The rows follow the list's width.
    scheduleDelayedItemsLayout();
}

void LlistaFitxers::keyPressEvent(QKeyEvent* event)
{
    // Moving through the list with the keys picks the file as a click would.
    const int abans = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != abans && currentItem() && currentItem()->isSelected())
        emit clicat();
}
