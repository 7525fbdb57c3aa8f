/*
 * Builds an SQLite file with four linked tables and fills them with generated rows.
 * writeSampleDatabase fills departments, employees, products and then sales, so that a row comes
 * after the rows it refers to. Varying values are drawn from one seeded Random, so adding or
 * moving a draw changes the values after it. Statements are prepared and run through Database,
 * which keeps the first error and then runs nothing more; the writer therefore looks at the error
 * only in the long sales loop and at the end, where its text is the return value.
 */
#include "SampleDatabase.h"

#include <array>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

// Deterministic, so every prepared sample holds the same rows.
class Random {
public:
    explicit Random(unsigned long long seed) : m_state(seed) {}
    // Steps a linear congruential generator, whose arithmetic wraps around, and maps the state to
    // 0 up to bound - 1. bound must not be zero, because it is the divisor.
    unsigned next(unsigned bound)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat in short cycles, so the shift drops 33 of them.
        return unsigned((m_state >> 33) % bound);
    }

private:
    unsigned long long m_state;
};

// Owns one connection for the length of a load. Once m_error is set, exec and step run no more SQL
// and prepare returns null, so the caller can go on without a check after each call.
class Database {
public:
    explicit Database(const std::string &path)
    {
        // SQLite gives back a handle even when opening fails, unless it cannot allocate one.
        // fail() reads the message from it, and the destructor still closes it.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail();
    }
    // sqlite3_close refuses while statements are open, so prepared statements must be finalized
    // before this runs.
    ~Database() { sqlite3_close(m_db); }

    void exec(const char *sql)
    {
        if (m_error.empty() && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    // Returns null after an error. SQLite answers a bind on a null statement with an error code
    // and ignores finalizing one, so callers need no test.
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (m_error.empty() && sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail();
        return statement;
    }
    // Runs a bound statement that yields no rows, which is why SQLITE_DONE is the one good result.
    void step(sqlite3_stmt *statement)
    {
        if (m_error.empty() && sqlite3_step(statement) != SQLITE_DONE)
            fail();
        // Resetting readies the statement for the next row but keeps its bindings. It comes after
        // fail(), so the message is read first.
        sqlite3_reset(statement);
    }
    const std::string &error() const { return m_error; }

private:
    void fail()
    {
        // Keeps the first message, the one nearest to the cause. The null test covers an open that
        // gave no handle.
        if (m_error.empty())
            m_error = m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
    }
    sqlite3 *m_db = nullptr;
    std::string m_error;
};

void text(sqlite3_stmt *statement, int index, const std::string &value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries and
    // local buffers that are gone by the time the row is stepped. The length counts bytes, not
    // characters.
    sqlite3_bind_text(statement, index, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
}

struct Department {
    int code;
    const char *name;
    const char *place;
};

const std::array<Department, 8> departments{{
    {10, "総務部", "東京本社"},
    {20, "人事部", "東京本社"},
    {30, "経理部", "東京本社"},
    {40, "営業一部", "大阪支店"},
    {50, "営業二部", "名古屋支店"},
    {60, "開発部", "横浜研究所"},
    {70, "製造部", "静岡工場"},
    {80, "品質保証部", "静岡工場"},
}};

const std::array<const char *, 16> familyNames{"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村",
                                              "小林", "加藤", "吉田", "山田", "佐々木", "山口", "松本", "井上"};
// Runs parallel to familyNames: one index picks from both, so 0 gives 佐藤 and サトウ. Change the two
// arrays together.
const std::array<const char *, 16> familyReadings{"サトウ", "スズキ", "タカハシ", "タナカ", "イトウ", "ワタナベ",
                                                 "ヤマモト", "ナカムラ", "コバヤシ", "カトウ", "ヨシダ", "ヤマダ",
                                                 "ササキ", "ヤマグチ", "マツモト", "イノウエ"};
const std::array<const char *, 12> givenNames{"太郎", "花子", "一郎", "恵子", "健太", "美咲",
                                             "翔",   "陽菜", "大輔", "由美", "誠",   "愛"};
// Parallel to givenNames in the same way.
const std::array<const char *, 12> givenReadings{"タロウ", "ハナコ", "イチロウ", "ケイコ", "ケンタ", "ミサキ",
                                                "ショウ", "ヒナ",   "ダイスケ", "ユミ",   "マコト", "アイ"};

struct Product {
    const char *name;
    const char *category;
    int price;
};

const std::array<Product, 12> products{{
    {"ボールペン（黒）", "文具", 120},
    {"ノート A4", "文具", 250},
    {"ホチキス", "文具", 680},
    {"コピー用紙 500枚", "用紙", 550},
    {"封筒 長3形", "用紙", 380},
    {"USBメモリ 32GB", "電子機器", 1480},
    {"無線マウス", "電子機器", 2980},
    {"キーボード", "電子機器", 4500},
    {"緑茶 500ml", "飲料", 140},
    {"コーヒー豆 200g", "飲料", 1200},
    {"事務椅子", "家具", 18800},
    {"書類棚", "家具", 12500},
}};

const std::array<const char *, 6> remarks{"", "", "", "至急", "分割納品", "見積済み"};

} // namespace

std::string writeSampleDatabase(const std::string &path, long salesRows)
{
    // Tables left from an earlier run would make CREATE TABLE fail. A missing file is no error, so
    // the result is ignored.
    std::remove(path.c_str());
    Database db(path);
    // A one-off bulk load: no journal, no syncs, one transaction.
    db.exec("PRAGMA journal_mode = OFF");
    db.exec("PRAGMA synchronous = OFF");
    db.exec("BEGIN");
    db.exec("CREATE TABLE 部署 (部署コード INTEGER PRIMARY KEY, 部署名 VARCHAR(20) NOT NULL, 所在地 VARCHAR(20))");
    db.exec("CREATE TABLE 社員 (社員番号 INTEGER PRIMARY KEY, 氏名 VARCHAR(20) NOT NULL, フリガナ VARCHAR(30),"
            " 部署コード INTEGER REFERENCES 部署 (部署コード), 入社日 DATE, 月給 INTEGER, メール VARCHAR(40))");
    db.exec("CREATE TABLE 商品 (商品コード VARCHAR(8) PRIMARY KEY, 商品名 VARCHAR(30) NOT NULL, 分類 VARCHAR(10),"
            " 単価 INTEGER NOT NULL, 在庫数 INTEGER)");
    db.exec("CREATE TABLE 売上明細 (明細番号 INTEGER PRIMARY KEY, 売上日 DATE NOT NULL,"
            " 社員番号 INTEGER REFERENCES 社員 (社員番号), 商品コード VARCHAR(8) REFERENCES 商品 (商品コード),"
            " 数量 INTEGER NOT NULL, 単価 INTEGER NOT NULL, 金額 INTEGER NOT NULL, 備考 VARCHAR(40))");

    Random random(20240401);

    sqlite3_stmt *department = db.prepare("INSERT INTO 部署 VALUES (?, ?, ?)");
    for (const auto &d : departments) {
        sqlite3_bind_int(department, 1, d.code);
        text(department, 2, d.name);
        text(department, 3, d.place);
        db.step(department);
    }
    sqlite3_finalize(department);

    const int employees = 200;
    sqlite3_stmt *employee = db.prepare("INSERT INTO 社員 VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < employees; ++i) {
        const unsigned family = random.next(unsigned(familyNames.size()));
        const unsigned given = random.next(unsigned(givenNames.size()));
        char date[32];
        std::snprintf(date, sizeof date, "%04u-%02u-01", 1990 + random.next(34), 1 + random.next(12));
        char mail[48];
        std::snprintf(mail, sizeof mail, "staff%04d@example.co.jp", 1001 + i);
        sqlite3_bind_int(employee, 1, 1001 + i);
        text(employee, 2, std::string(familyNames[family]) + " " + givenNames[given]);
        text(employee, 3, std::string(familyReadings[family]) + " " + givenReadings[given]);
        // The draw picks a position in the array, not a code: position 3 stores code 40.
        sqlite3_bind_int(employee, 4, departments[random.next(unsigned(departments.size()))].code);
        text(employee, 5, date);
        // Forty steps of 5000, from 200000 up to 395000.
        sqlite3_bind_int(employee, 6, int(200000 + random.next(40) * 5000));
        text(employee, 7, mail);
        db.step(employee);
    }
    sqlite3_finalize(employee);

    std::vector<std::string> productCodes;
    sqlite3_stmt *product = db.prepare("INSERT INTO 商品 VALUES (?, ?, ?, ?, ?)");
    for (size_t i = 0; i < products.size(); ++i) {
        char code[16];
        // Codes run from P0101 to P0112. productCodes keeps them at the product's own index, so a
        // sale finds code and price with one number.
        std::snprintf(code, sizeof code, "P%04zu", 101 + i);
        productCodes.emplace_back(code);
        text(product, 1, code);
        text(product, 2, products[i].name);
        text(product, 3, products[i].category);
        sqlite3_bind_int(product, 4, products[i].price);
        sqlite3_bind_int(product, 5, int(random.next(500)));
        db.step(product);
    }
    sqlite3_finalize(product);

    sqlite3_stmt *sale = db.prepare("INSERT INTO 売上明細 VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // A salesRows of zero or less leaves the table empty. The error test ends the loop early
    // instead of running through rows that step() would skip.
    for (long i = 1; i <= salesRows && db.error().empty(); ++i) {
        // Dates run forward through the years as the numbers grow.
        const long day = (i * 3650L) / (salesRows + 1);
        // Years count as 365 days. With 9 rows, row 5 gets day 18250 / 10 = 1825, so the year is
        // 2015 + 5 = 2020.
        const int year = 2015 + int(day / 365);
        // Months count as 31 days, so the last day of a year, 364, gives 1 + 11 = 12.
        const int month = 1 + int((day % 365) / 31 % 12);
        // Stays within 1 to 28, so the date exists in every month. Day 1825 gives 1 + 5, hence
        // 2020-01-06.
        const int dayOfMonth = 1 + int(day % 28);
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, dayOfMonth);
        const unsigned which = random.next(unsigned(products.size()));
        const int quantity = 1 + int(random.next(20));
        sqlite3_bind_int64(sale, 1, i);
        text(sale, 2, date);
        // Draws from 1001 to 1200, the numbers the employee loop gave out.
        sqlite3_bind_int(sale, 3, 1001 + int(random.next(employees)));
        text(sale, 4, productCodes[which]);
        sqlite3_bind_int(sale, 5, quantity);
        sqlite3_bind_int(sale, 6, products[which].price);
        // The largest amount, 20 * 18800 = 376000, fits an int.
        sqlite3_bind_int(sale, 7, quantity * products[which].price);
        const char *remark = remarks[random.next(unsigned(remarks.size()))];
        // Both branches must bind. Bindings survive the reset in step(), so a row without a remark
        // would otherwise repeat the one before.
        if (*remark)
            text(sale, 8, remark);
        else
            sqlite3_bind_null(sale, 8);
        db.step(sale);
    }
    sqlite3_finalize(sale);
    // Does nothing after an error; the transaction is then still open when the connection closes,
    // and the caller must discard the file.
    db.exec("COMMIT");
    return db.error();
}
