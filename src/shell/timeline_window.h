#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>

#include "views/catch_up_pacing.h"
#include "views/timeline.h"

class QAction;
class QPushButton;
class QTableView;
class QTimer;

namespace pv {

// The timeline as a table. Entries handed in wait, and join the table in batches at the pace
// the receive views catch up at, so a stream of packets costs the windows no repaint each.
class TimelineTable : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TimelineTable(QObject* parent = nullptr);

    void Add(TimelineEntry entry);
    // Puts the waiting entries into the table now.
    void Flush();
    void Clear();
    const Timeline& Entries() const { return timeline_; }
    // The texts in language `language`.
    void SetLanguage(int language);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The rows as text for the clipboard, in the language shown.
    QString RowsText(const std::vector<int>& rows) const;

  signals:
    // A batch joined the table.
    void flushed();

  private:
    Timeline timeline_;
    CatchUpPacing pacing_;
    QTimer* batch_ = nullptr;
    int language_ = 0;
};

// View > Timeline...: one window for the whole program, listing the packets of every window
// in the order of their first bytes. Rows can be selected and copied (Ctrl+C) and the whole
// list saved as CSV.
class TimelineWindow : public QWidget {
    Q_OBJECT
  public:
    // Fills from `model`, which outlives it; a window of its own, owned by `parent`.
    TimelineWindow(TimelineTable& model, QWidget* parent);

    // Shows the window beside `window`, or raises it where it is.
    void ShowBeside(QWidget* window);
    void Retranslate(int index);
    // Copies the selected rows.
    void Copy();
    void SaveCsv();

    // Asked for the file to save to: empty when cancelled. Tests answer in the user's place.
    std::function<QString()> askFile;

    QTableView* table = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClear = nullptr;
    QAction* copy = nullptr;

  private:
    QString AskFile();
    void Follow();
    void SizeColumns();

    TimelineTable& model_;
    int language_ = 0;
    QString folder_;
    bool atEnd_ = true;  // the list was scrolled to its end before the last batch
};

}  // namespace pv
