/*
 * Holds the program-wide timeline as a table model and shows it in a window of its own. Entries
 * handed to TimelineTable::Add wait in the Timeline as pending, and a single-shot timer whose
 * delay comes from CatchUpPacing later calls Flush. Flush merges the pending entries into the
 * rows, drops the oldest past the limit and emits flushed. TimelineWindow views that model: before
 * each insert it records whether the list sat at its end, and it follows new rows only then. It
 * flushes before showing or saving, so entries still waiting are included, and it passes its
 * language index on to the model's texts.
 */
#include "timeline_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "lang/captions.h"
#include "language_look.h"
#include "place_beside.h"

namespace pv {

namespace {

// Read from the steady clock, which does not jump when the system clock is changed, so the
// pacing's delays stay sound.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TimelineTable::TimelineTable(QObject* parent) : QAbstractTableModel(parent) {
    // Single-shot: one wait covers every entry that arrives during it, and Flush stops it, so the
    // next Add starts a fresh wait.
    batch_ = new QTimer(this);
    batch_->setSingleShot(true);
    connect(batch_, &QTimer::timeout, this, &TimelineTable::Flush);
}

void TimelineTable::Add(TimelineEntry entry) {
    timeline_.Add(std::move(entry));
    // Only the first entry of a batch starts the timer; later ones join without pushing the flush
    // back, so a steady stream still flushes after the paced delay.
    if (!batch_->isActive()) {
        batch_->start(static_cast<int>(pacing_.DelayMs(SteadyMs())));
    }
}

void TimelineTable::Flush() {
    batch_->stop();
    if (!timeline_.HasPending()) {
        return;
    }
    // Announced as rows added at the end; rows a late entry pushed down are told as changed.
    const int before = timeline_.Count();
    const int added = timeline_.PendingCount();
    beginInsertRows(QModelIndex(), before, before + added - 1);
    const int first = timeline_.Merge();
    endInsertRows();
    if (first < before) {
        emit dataChanged(index(first, 0), index(before - 1, Timeline::ColumnCount - 1));
    }
    // Trimming comes after the insert as a separate step, removing from the top, so rows
    // 0..excess-1 go.
    const int excess = timeline_.Excess();
    if (excess > 0) {
        beginRemoveRows(QModelIndex(), 0, excess - 1);
        timeline_.DropOldest(excess);
        endRemoveRows();
    }
    // The pacing is told the time and the size of this batch, which it uses for the delay of the
    // next one.
    pacing_.CaughtUp(SteadyMs(), added);
    emit flushed();
}

void TimelineTable::Clear() {
    // Stopping the timer keeps a flush from running on the emptied table; the reset tells every
    // view that all rows are gone at once.
    batch_->stop();
    beginResetModel();
    timeline_.Clear();
    endResetModel();
}

void TimelineTable::SetLanguage(int language) {
    language_ = language;
    // Only the Direction cells carry language-dependent text (received or sent), so only that
    // column is refreshed along with the headers. An empty table skips dataChanged, since
    // index(-1, ...) would be invalid.
    emit headerDataChanged(Qt::Horizontal, 0, Timeline::ColumnCount - 1);
    if (timeline_.Count() > 0) {
        emit dataChanged(index(0, Timeline::Direction),
                         index(timeline_.Count() - 1, Timeline::Direction));
    }
}

int TimelineTable::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : timeline_.Count();
}

int TimelineTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Timeline::ColumnCount;
}

QVariant TimelineTable::data(const QModelIndex& index, int role) const {
    // Guards against an index from a view that has not yet seen a removal.
    if (!index.isValid() || index.row() >= timeline_.Count()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        const LanguageTextTable& t = LanguageTexts();
        return timeline_.Cell(index.row(), index.column(), t.strTimelineReceived[language_],
                              t.strTimelineSent[language_]);
    }
    // Window, Length and Answer are numbers, so they are right-aligned; other columns keep the
    // view's default.
    if (role == Qt::TextAlignmentRole &&
        (index.column() == Timeline::Window || index.column() == Timeline::Length ||
         index.column() == Timeline::Answer)) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant TimelineTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // The vertical header and every role other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const LanguageTextTable& t = LanguageTexts();
    // Must stay in the order of Timeline's column numbers, since section is used as the index into
    // this array.
    const LanguageText* names[Timeline::ColumnCount] = {
        &t.strTimelineTime,  &t.strTimelineWindow, &t.strTimelineDirection, &t.strTimelineLength,
        &t.strTimelineBytes, &t.strTimelineAnswer, &t.strTimelineText};
    if (section < 0 || section >= Timeline::ColumnCount) {
        return {};
    }
    return (*names[section])[language_];
}

QString TimelineTable::RowsText(const std::vector<int>& rows) const {
    const LanguageTextTable& t = LanguageTexts();
    return timeline_.RowsText(rows, t.strTimelineReceived[language_], t.strTimelineSent[language_]);
}

TimelineWindow::TimelineWindow(TimelineTable& model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model) {
    setObjectName(QStringLiteral("frmTimeline"));
    table = new QTableView(this);
    table->setModel(&model_);
    // Whole rows, several at a time, so Copy always works on complete entries.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows of one height need no measuring, however many there are.
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    // Ctrl+C on the table or any of its children triggers Copy, and ActionsContextMenu offers the
    // same action on right click.
    copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table->addAction(copy);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);

    btnClear = new QPushButton(this);
    btnSave = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClear);
    buttons->addWidget(btnSave);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);
    resize(900, 420);

    connect(copy, &QAction::triggered, this, &TimelineWindow::Copy);
    connect(btnSave, &QPushButton::clicked, this, &TimelineWindow::SaveCsv);
    // Clear goes straight to the model, so every view of it empties.
    connect(btnClear, &QPushButton::clicked, &model_, &TimelineTable::Clear);
    // A list scrolled to its end follows the new rows; one scrolled back stays where it is.
    connect(&model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar* bar = table->verticalScrollBar();
        // Read before the rows arrive, because afterwards the maximum has grown and the bar would
        // no longer sit at it.
        atEnd_ = bar->value() >= bar->maximum();
    });
    // Follow runs after the whole batch, trimming included, so the scroll lands on the final last
    // row.
    connect(&model_, &TimelineTable::flushed, this, &TimelineWindow::Follow);
    // The default asks through the dialog; a test can assign its own function instead.
    askFile = [this] { return AskFile(); };
}

void TimelineWindow::Follow() {
    // A hidden window is not scrolled; ShowBeside scrolls it to the end when it appears.
    if (atEnd_ && isVisible()) {
        table->scrollToBottom();
    }
}

void TimelineWindow::ShowBeside(QWidget* window) {
    if (!isVisible()) {
        // Flushing first means the window opens with every entry added so far.
        model_.Flush();
        const QRect main = window->frameGeometry();
        // The frame size is this window's client size plus the border the other window carries.
        // For example, a 900x420 client and borders of 16x39 give 916x459.
        const QSize frame = size() + (main.size() - window->geometry().size());
        const QScreen* screen = window->screen();
        // With no screen, an empty rect is passed to PlaceBeside.
        move(PlaceBeside(main, frame, screen ? screen->availableGeometry() : QRect()));
        show();
        table->scrollToBottom();
    }
    // Raised and activated both when newly shown and when already open.
    raise();
    activateWindow();
}

void TimelineWindow::Retranslate(int index) {
    language_ = index;
    const LanguageTextTable& t = LanguageTexts();
    setWindowTitle(DialogTitle(t.strTimeline[index]));
    copy->setText(t.strTimelineCopy[index]);
    btnClear->setText(t.strTimelineClear[index]);
    btnSave->setText(t.strTimelineSave[index]);
    model_.SetLanguage(index);
    ApplyLanguageFont(this, index);
    // Comes last because ApplyLanguageFont may change the font that the widths and row height are
    // measured from.
    SizeColumns();
}

void TimelineWindow::SizeColumns() {
    // From the language's font, so that a whole time fits.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    const QFontMetrics fm = table->fontMetrics();
    const auto width = [&fm](const QString& sample) {
        // Each width is the sample's width plus two average characters of margin; Text is left out
        // because the last section stretches.
        return fm.horizontalAdvance(sample) + 2 * fm.averageCharWidth();
    };
    table->setColumnWidth(Timeline::Time, width(QStringLiteral("00:00:00.000000")));
    table->setColumnWidth(Timeline::Window, width(QStringLiteral("Window")));
    table->setColumnWidth(Timeline::Direction, width(QStringLiteral("Direction")));
    table->setColumnWidth(Timeline::Length, width(QStringLiteral("Length")));
    // A sample of 36 zeros, twelve groups of three characters.
    table->setColumnWidth(Timeline::Bytes, width(QString(12 * 3, QLatin1Char('0'))));
    table->setColumnWidth(Timeline::Answer, width(QStringLiteral("Answer time")));
}

void TimelineWindow::Copy() {
    std::vector<int> rows;
    // selectedRows comes in the order of selection, so the rows are sorted to copy them in table
    // order.
    for (const QModelIndex& i : table->selectionModel()->selectedRows()) {
        rows.push_back(i.row());
    }
    if (rows.empty()) {
        return;
    }
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(model_.RowsText(rows));
}

QString TimelineWindow::AskFile() {
    const LanguageTextTable& t = LanguageTexts();
    return QFileDialog::getSaveFileName(
        this, DialogTitle(t.strTimelineSave[language_]), folder_,
        t.strTimelineCsvType[language_] + QStringLiteral(" (*.csv)"));
}

void TimelineWindow::SaveCsv() {
    // An empty path means the dialog was cancelled.
    const QString path = askFile();
    if (path.isEmpty()) {
        return;
    }
    // The folder is remembered as soon as a path is chosen, even if the write then fails.
    folder_ = QFileInfo(path).absolutePath();
    model_.Flush();  // what the list will show in a moment is saved too
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, write or commit leaves any existing file as it was.
    if (out.open(QIODevice::WriteOnly) && model_.Entries().WriteCsv(out) && out.commit()) {
        return;
    }
    const LanguageTextTable& t = LanguageTexts();
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, t.strErrorCaption[language_],
        t.strTimelineWriteError[language_].arg(path) + QLatin1Char('\n') + out.errorString(),
        QMessageBox::Ok, this);
    // Opened without blocking and deleted when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace pv
