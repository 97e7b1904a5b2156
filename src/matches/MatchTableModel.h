#pragma once

#include <QAbstractTableModel>

#include <cstdint>

struct MatchResultStore;

// The all-matches table read straight from the result's store: nothing is
// copied, so a million rows cost what the rows in view cost. The store may
// change under it (a new run, an edit that discards the result); Reset()
// then takes the new shape, and until then every cell is read with bounds
// checked against the store as it is.
class MatchTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MatchTableModel(const MatchResultStore& store, QObject* parent = nullptr);

    void Reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A long match shows this many characters and an ellipsis.
    static constexpr int kShownCharacters = 200;

private:
    const MatchResultStore& m_store;
    std::int32_t m_rows = 0;
    int m_columns = 0;
};
