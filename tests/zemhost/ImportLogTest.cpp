// What the model reader logs (assimp's warnings, from the reading process) reaches the host's
// log categories, which Qt's filter rules govern.
#include "Fixtures.h"
#include "HostLog.h"
#include "ModelImporter.h"

#include <kyobjects/KyLog.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>

#include <mutex>
#include <vector>

using namespace zemhost_test;

namespace {

// Holds copies, because the context and its category pointer are only good while the message
// handler runs.
struct Logged {
    QtMsgType type;
    QString category;
    QString message;
};

// Guards g_logged, since Qt may call the handler from whichever thread logs. The mutex isn't
// recursive: code that holds it must not log, or record would wait for itself.
std::mutex g_lock;
std::vector<Logged> g_logged;

// A message without a category is stored under an empty name, as the pointer may be null.
void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_logged.push_back({type, QString::fromLatin1(context.category ? context.category : ""), message});
}

// Puts record in place of Qt's message handler for the length of a test, so that what passes the
// filter rules can be examined afterwards.
class ImportLog : public ::testing::Test {
protected:
    void SetUp() override {
        HostLog::install();
        g_logged.clear();
        // Installed after HostLog::install, so that record is the handler in force during the
        // test. The one it displaces is kept for TearDown.
        m_previous = qInstallMessageHandler(record);
    }
    // Handler, filter rules and log sink belong to the whole process, so they are reset here;
    // otherwise they would change the outcome of tests that run later.
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        ky::log::setSink({});
    }

    // An ASCII STL cut off after its first facet: assimp reads the facet and warns of the end.
    static QString writeTruncatedStl() {
        QFile file(tempFolder() + QStringLiteral("/truncated.stl"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The facet is complete, but the closing endsolid line is missing, which is what the
        // expected warning is about.
        file.write("solid cut\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                   "endloop\nendfacet\n");
        return file.fileName();
    }

    // Returns a copy made under the lock, so that the caller can go through it without holding the
    // mutex.
    static std::vector<Logged> importMessages() {
        std::lock_guard<std::mutex> hold(g_lock);
        std::vector<Logged> found;
        for (const Logged& l : g_logged)
            if (l.category == QLatin1String("zem.import")) found.push_back(l);
        return found;
    }

    QtMessageHandler m_previous = nullptr;
};

}  // namespace

TEST_F(ImportLog, FilterRulesDecideWhatOfTheReadersLogIsShown) {
    // Each row gives a rule and whether warnings and infos must then appear. The last one silences
    // another category and must leave the import's warnings alone.
    struct Case {
        const char* rules;
        bool warnings;
        bool infos;
    } cases[] = {
        {"", true, false},  // quiet by default: warnings only
        {"zem.import.warning=false", false, false},
        {"zem.*=false", false, false},
        {"zem.import.info=true", true, true},
        {"zem.render.warning=false", true, false},
    };
    const QString path = writeTruncatedStl();
    for (const Case& c : cases) {
        QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
        {
            // The block releases the mutex before the read starts, as record needs it for every
            // message that arrives.
            std::lock_guard<std::mutex> hold(g_lock);
            g_logged.clear();
        }
        QString error;
        const auto model = ModelImporter::read(path, {}, &error);
        ASSERT_TRUE(model) << c.rules << ": " << error.toStdString();
        EXPECT_EQ(model->objects.size(), 1u) << "the facet before the cut is read";
        bool warned = false, informed = false;
        for (const Logged& l : importMessages()) {
            if (l.type == QtWarningMsg) {
                EXPECT_TRUE(l.message.startsWith(QStringLiteral("truncated.stl: "))) << l.message.toStdString();
                warned = warned || l.message.contains(QStringLiteral("'endsolid' keyword was expected"));
            }
            informed = informed || l.type == QtInfoMsg;
            // No rule in the table turns debug messages on, so none may arrive in any round.
            EXPECT_NE(l.type, QtDebugMsg) << c.rules << ": " << l.message.toStdString();
        }
        // Compared in both directions: a message that gets through a rule meant to stop it fails
        // just like one that is lost.
        EXPECT_EQ(warned, c.warnings) << "rules \"" << c.rules << "\"";
        EXPECT_EQ(informed, c.infos) << "rules \"" << c.rules << "\"";
    }
}

// The library's own diagnostics take the same way, each under its subsystem's category.
TEST_F(ImportLog, LibraryMessagesArriveInTheirCategoryAtTheirLevel) {
    ky::log::warning(ky::log::kFiles, "the folder cannot be read");
    ky::log::error(ky::log::kFarm, "the job is damaged");
    ky::log::debug(ky::log::kRender, "pass 3 ended");
    // Locked only after the three log calls, which would otherwise block in record.
    std::lock_guard<std::mutex> hold(g_lock);
    ASSERT_EQ(g_logged.size(), 2u) << "debug messages are off by default";
    EXPECT_EQ(g_logged[0].type, QtWarningMsg);
    EXPECT_EQ(g_logged[0].category, QStringLiteral("zem.files"));
    EXPECT_EQ(g_logged[0].message, QStringLiteral("the folder cannot be read"));
    // An error of the library maps to Qt's critical level, which is the closest one that doesn't
    // end the program.
    EXPECT_EQ(g_logged[1].type, QtCriticalMsg);
    EXPECT_EQ(g_logged[1].category, QStringLiteral("zem.farm"));
}
