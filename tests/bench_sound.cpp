#include <QtTest>

// Placeholder until this benchmark lands.
class Bench : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(Bench)
#include "bench_sound.moc"
