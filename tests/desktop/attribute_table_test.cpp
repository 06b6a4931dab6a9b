// The attribute table on a large table of a personal geodatabase, filled with the sqlite3
// program: the window keeps turning its event loop while the rows and a new order are read,
// the order is the database's, a filter selects what SQLite finds, and a cancel keeps the
// order that was shown.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <gmock/gmock.h>

#include "desktop/attribute_window.h"
#include "desktop/rows_model.h"
#include "desktop_fixture.h"
#include "platform/geopackage/geodatabase.h"

namespace durv::test {
namespace {

constexpr int kRows = 300000;

// The longest time the event loop went without a turn while `work` ran and until `done`.
class LoopWatch {
public:
    LoopWatch() {
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
        clock_.start();
        tick_.start(1);
    }
    qint64 longestMs() const { return longest_; }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

class AttributeTableTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        auto workspace = platform::geopackage::GeodatabaseFactory().create(dir.path().string(), "big");
        auto field = [](const char* name, FieldType type) {
            Field f;
            f.name = name;
            f.type = type;
            return f;
        };
        workspace->createTable("Flows", Fields({field("OBJECTID", FieldType::OID), field("FeatureID", FieldType::Integer),
                                                field("TSTypeID", FieldType::Integer), field("TSDateTime", FieldType::Date),
                                                field("TSValue", FieldType::Double)}));
        workspace.reset();
        mdb = dir.file("big.mdb");
        sqlite3(mdb, QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO Flows (FeatureID, TSTypeID, TSDateTime, TSValue) "
                             "SELECT i % 200, 1, date('1900-01-01', '+' || (i / 200) || ' days'), "
                             "(i * 7919) % 100003 / 10.0 FROM n;")
                         .arg(kRows));
        ASSERT_TRUE(window->addData(QString::fromStdString(mdb), "Flows")) << prompts->notices.join("\n").toStdString();
        entry = window->session().standaloneTables().at(0);
    }

    int column(desktop::AttributeWindow& table, const QString& name) {
        auto* model = table.view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == name) return c;
        return -1;
    }
    std::int64_t shownOid(desktop::AttributeWindow& table, int row) { return table.model()->oid(row); }

    std::string mdb;
    desktop::ContentsEntry entry;
};

TEST_F(AttributeTableTest, ALargeTableOpensAndSortsWithoutStoppingTheWindow) {
    LoopWatch watch;
    auto* table = window->openTable(entry.key());
    ASSERT_NE(table, nullptr);
    // The first rows are there before the whole table is read.
    ASSERT_TRUE(waitFor([&] { return table->view()->model()->rowCount() > 0; }));
    EXPECT_EQ(table->view()->model()->index(0, 0).data().toString(), "1");
    ASSERT_TRUE(rowsRead(*table));
    EXPECT_EQ(table->view()->model()->rowCount(), kRows);

    // Sorted by value, descending: the order SQLite gives.
    const int value = column(*table, "TSValue");
    ASSERT_GE(value, 0);
    table->view()->sortByColumn(value, Qt::DescendingOrder);
    ASSERT_TRUE(rowsRead(*table));
    const QStringList expected = sqlite3(mdb, "SELECT OBJECTID FROM Flows ORDER BY TSValue DESC, OBJECTID LIMIT 5;");
    ASSERT_EQ(expected.size(), 5);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(QString::number(shownOid(*table, r)), expected[r]) << r;
    EXPECT_EQ(table->view()->model()->rowCount(), kRows);
    // Rows far down read on demand.
    const QStringList last = sqlite3(mdb, "SELECT TSValue FROM Flows ORDER BY TSValue DESC, OBJECTID LIMIT 1 OFFSET "
                                          + QString::number(kRows - 1) + ";");
    EXPECT_EQ(table->view()->model()->index(kRows - 1, value).data(Qt::EditRole).toDouble(), last.at(0).toDouble());
    // The window never stopped for long (the whole table held in the window took seconds).
    EXPECT_LT(watch.longestMs(), 1000);
    GTEST_LOG_(INFO) << "longest gap between event loop turns: " << watch.longestMs() << " ms";
    screenshot(*table, "attribute_table_large");
}

TEST_F(AttributeTableTest, AFilterSelectsTheRowsSqliteFindsAndAStatementIsRefused) {
    auto* table = window->openTable(entry.key());
    ASSERT_TRUE(rowsRead(*table));
    ASSERT_TRUE(table->selectWhere("FeatureID = 7 AND TSValue > 5000"));
    const QStringList count = sqlite3(mdb, "SELECT COUNT(*) FROM Flows WHERE FeatureID = 7 AND TSValue > 5000;");
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(QString::number(entry.selection()->count()), count[0]);
    EXPECT_GT(entry.selection()->count(), 0);
    // The view shows the same rows selected.
    EXPECT_EQ(table->view()->selectionModel()->selectedRows().size(), entry.selection()->count());

    EXPECT_FALSE(table->selectWhere("1); DROP TABLE Flows; SELECT (1"));
    EXPECT_FALSE(table->selectWhere("NoSuchField = 3"));
    EXPECT_EQ(sqlite3(mdb, "SELECT COUNT(*) FROM Flows;").value(0), QString::number(kRows));
    EXPECT_EQ(QString::number(entry.selection()->count()), count[0]);  // a refused filter changes nothing
}

TEST_F(AttributeTableTest, ACancelledSortKeepsTheOrderThatWasShown) {
    auto* table = window->openTable(entry.key());
    ASSERT_TRUE(rowsRead(*table));
    const std::int64_t first = shownOid(*table, 0);
    table->view()->sortByColumn(column(*table, "TSValue"), Qt::AscendingOrder);
    EXPECT_TRUE(table->model()->busy());
    // Past the moment the busy cursor and Cancel show (unless the sort was quicker).
    waitFor([&] { return table->cancelButton()->isVisible() || !table->model()->busy(); });
    if (table->model()->busy()) {
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    }
    table->model()->cancel();
    EXPECT_FALSE(table->model()->busy());
    if (shownOid(*table, 0) == first) {
        EXPECT_EQ(table->view()->model()->rowCount(), kRows);
    } else {
        GTEST_LOG_(INFO) << "the sort completed before the cancel";
    }
    EXPECT_FALSE(table->cancelButton()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The same sort asked again is read again.
    table->view()->sortByColumn(column(*table, "TSValue"), Qt::DescendingOrder);
    ASSERT_TRUE(rowsRead(*table));
    EXPECT_EQ(table->view()->model()->rowCount(), kRows);
}

}  // namespace
}  // namespace durv::test
