/*
 * Polls the condition every 20 milliseconds with the event loop running, and gives up once more
 * than timeoutMs has passed.
 */
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QTest>

namespace qvn::test {

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace qvn::test
