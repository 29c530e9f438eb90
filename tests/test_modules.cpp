// The modules the program loads share its platform layer: a fake the program
// sets is the one a module's windows use, and what is installed once is
// installed once in the whole process. The suite lives beside the program and
// loads the real modules from there.

#include "Accessibility.h"
#include "Error.h"
#include "ErrorBox.h"
#include "History.h"
#include "Modules.h"
#include "ProgressModule.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// A history whose every read fails, as one on a vanished disk does.
class OutOfReach : public History {
public:
    void recordQuestion(const SolvedQuestion&) override { fail(); }
    void endSet(const QString&, const QDateTime&, SetEnd) override { fail(); }
    void wrongAfterSolved(const QString&, int) override { fail(); }
    QList<ProgressRow> progress(qint64, QDate) override { fail(); }
    QList<DayFigures> lastDays(qint64, QDate, int) override { fail(); }
    QList<MissedFact> mostMissed(qint64, int) override { fail(); }
    bool isEmpty(qint64) override { fail(); }
    QList<KeptAnswer> answers(qint64, int) override { fail(); }
    using History::exportCsv;
    bool exportCsv(qint64, QIODevice&, const ExportProgress&) override { fail(); }
    void clear(qint64) override { fail(); }
    QString fileName() const override { return QStringLiteral("history.sqlite"); }

private:
    [[noreturn]] static void fail() { throw SumquillError(QStringLiteral("The disk is gone")); }
};

// The keyboard focus shower that the accessibility install puts on the application.
int FocusShowers() {
    return int(qApp->findChildren<QObject*>(QStringLiteral("keyboard focus shower"),
                                            Qt::FindDirectChildrenOnly)
                   .size());
}

} // namespace

class TestModules : public QObject {
    Q_OBJECT

private slots:
    void theProgressModuleUsesTheProgramsPlatformLayer() {
        InstallAccessibility();
        QCOMPARE(FocusShowers(), 1);
        QStringList boxes;
        SetErrorBoxRecorderForTesting([&boxes](const QString& text) { boxes << text; });

        // The window closes once its error is told: to the program's recorder,
        // or in an error box the module shows of its own, closed first.
        bool boxOfItsOwn = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&boxes, &boxOfItsOwn] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            boxOfItsOwn = boxOfItsOwn || modal->inherits("QMessageBox");
            if (boxOfItsOwn || !boxes.isEmpty())
                modal->close();
        });
        closer.start(20);
        OutOfReach history;
        const QStringList lines;
        SUMQUILL_MODULE_ENTRY(QStringLiteral("progress"), SumquillShowProgress)
        (nullptr, &history, &lines, nullptr);
        SetErrorBoxRecorderForTesting(nullptr);

        // The error thrown here crossed into the module and came back to the
        // program's error box; the module's window did not install again.
        QVERIFY(!boxOfItsOwn);
        QCOMPARE(boxes, QStringList{QStringLiteral("The disk is gone.")});
        QCOMPARE(FocusShowers(), 1);
    }

    void aModuleThatIsNotThereIsNamed() {
        try {
            ModuleEntry(QStringLiteral("missing"), "SumquillNothing");
            QFAIL("a missing module was loaded");
        } catch (const SumquillError& error) {
            QVERIFY2(error.message().contains(QLatin1String("libsumquill_missing.so")),
                     qPrintable(error.message()));
        }
    }
};

QTEST_MAIN(TestModules)
#include "test_modules.moc"
