#include <QtTest>

// Placeholder until this suite lands.
class Test : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(Test)
#include "test_generator.moc"
