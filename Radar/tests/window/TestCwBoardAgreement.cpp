// An apply that fails part way in the CW mode: the board, the window's
// device configuration and the exported CSV file keep agreeing.

#include "CwWindow.h"

#include <QFileInfo>

using namespace Window;

namespace
{
class CwBoardAgreement : public CwWindow
{
protected:
    // A frame captured and exported; the file read back.
    CsvExport captureAndExport()
    {
        // The new file is found by difference: the listing before the export is taken away from
        // the one after it. Without a frame, or unless exactly one file was added, the result is a
        // default CsvExport, whose headerSamples of -1 and dataRows of 0 match no expected sample
        // count.
        const QStringList before = csvFiles(m_exports);
        view()->captureFrame();
        if (!view()->isFrameAvailable())
            return {};
        view()->logOneFrame();
        QStringList added = csvFiles(m_exports);
        for (const QString& file : before)
            added.removeOne(file);
        return added.size() == 1 ? readCsvExport(added.first()) : CsvExport{};
    }
    int errorsSince(int from)
    {
        int n = 0;
        for (const UserMessage& m : messagesSince(from))
            n += m.type() == Constants::UserMessageType::Error ? 1 : 0;
        return n;
    }

    // The test must set this and make it the logging path before captureAndExport() is called.
    QString m_exports;
};
} // namespace

TEST_F(CwBoardAgreement, AFailedApplyLeavesBoardWindowAndExportAgreeing)
{
    struct Case
    {
        const char* what;
        // QDX_SIM_OP_COUNT stands for no injection; the apply then has to fail through the value
        // itself.
        qdx_Sim_Op_t op;
        uint32_t code;
        uint32_t count; // 0: until cleared
        uint32_t dac;   // asked for with 128 samples
        bool boardKept; // false: nothing of the board can be known, it is closed
    };
    // The count decides whether setting back can work. With 1, the first DAC write fails and the
    // next one passes, so the old value can be restored. With 0, every DAC write fails until the
    // errors are cleared. The last two rows inject the same DAC error and differ only in
    // boardKept, which adds a failing DAC read.
    const Case cases[] = {
        {"a transient error on the DAC write", QDX_SIM_OP_CW_SET_DAC, 0x12001, 1, 40, true},
        {"a DAC value the board refuses", QDX_SIM_OP_COUNT, 0, 0, 100, true},
        {"the read-back fails once", QDX_SIM_OP_CW_GET_NUM_SAMPLES, 0x12001, 1, 40, true},
        {"the DAC write fails also when set back", QDX_SIM_OP_CW_SET_DAC, 0x12001, 0, 40, true},
        {"the board can neither be set back nor read", QDX_SIM_OP_CW_SET_DAC, 0x12001, 0, 40, false},
    };
    m_exports = m_folder.filePath("exports");
    ASSERT_TRUE(QDir().mkpath(m_exports));
    logging()->setLoggingPath(m_exports);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        connectCwBoard();
        const uint32_t samples = applied()->rxNumSamples();
        const uint32_t dac = applied()->dac();
        // The old count has to differ from the 128 asked for below, or an export could not show
        // which of the two the board used.
        ASSERT_NE(samples, 128u);
        const CsvExport first = captureAndExport();
        ASSERT_EQ(first.headerSamples, static_cast<int>(samples));
        ASSERT_EQ(first.dataRows, static_cast<int>(samples));

        edited()->setRxNumSamples(128);
        edited()->setDac(c.dac);
        if (c.op != QDX_SIM_OP_COUNT)
            qdx_sim_inject_error(c.op, nullptr, c.code, c.count);
        // With the DAC neither writable nor readable, its value on the board stays unknown, which
        // is the case where the connection is expected to close.
        if (!c.boardKept)
            qdx_sim_inject_error(QDX_SIM_OP_CW_GET_DAC, nullptr, c.code, 0);
        const int from = m_harness->userMessages().size();
        ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("applyChanges")));
        // Cleared right after the apply, so that the captures, the revert and the second apply
        // below meet a board without injected errors.
        qdx_sim_clear_all_errors();
        m_harness->processEvents(50);

        const QList<UserMessage> messages = messagesSince(from);
        ASSERT_EQ(errorsSince(from), 1) << textsOf(messages);
        // errorsSince() counts errors anywhere among the new messages, while this looks at the
        // first one, so the error must also come before any other message.
        EXPECT_EQ(messages.first().message(), "Cannot apply config for CW ");
        if (!c.boardKept)
        {
            EXPECT_FALSE(cw()->cwCoordinator()->isConnected());
            EXPECT_FALSE(m_harness->isConnected(m_harness->devices().last()));
            EXPECT_FALSE(messages.first().details().isEmpty());
            // Each round plugs one board and takes its id out again here or at the end of the
            // loop, so the first id is the current board's.
            ASSERT_TRUE(m_harness->unplugBoard(m_uuids.takeFirst()));
            // The list must be empty before the next round, since connectCwBoard() waits for the
            // list to grow by one and then connects its last entry.
            ASSERT_TRUE(runUntil([&] { return m_harness->devices().isEmpty(); }));
            continue;
        }
        // The device configuration is what the board captures with.
        EXPECT_EQ(applied()->rxNumSamples(), samples);
        // Compared with the value read before the edit, not with c.dac: the failed apply must not
        // leave the requested DAC in the device configuration.
        EXPECT_EQ(applied()->dac(), dac);
        const CsvExport afterFailure = captureAndExport();
        EXPECT_EQ(afterFailure.headerSamples, static_cast<int>(samples));
        EXPECT_EQ(afterFailure.dataRows, static_cast<int>(samples));
        // The edits stay pending; cancelling them leaves the board as it is.
        EXPECT_TRUE(view()->revertApplyAvailable());
        EXPECT_EQ(edited()->rxNumSamples(), 128u);
        ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("revert")));
        EXPECT_FALSE(view()->revertApplyAvailable());
        const CsvExport afterCancel = captureAndExport();
        EXPECT_EQ(afterCancel.headerSamples, static_cast<int>(samples));
        EXPECT_EQ(afterCancel.dataRows, static_cast<int>(samples));

        // Applied once the board takes it, the export follows.
        edited()->setRxNumSamples(128);
        // Only the sample count is edited again after the revert; the DAC edit that went with the
        // failed apply is not repeated.
        ASSERT_TRUE(m_harness->triggerAction(QStringLiteral("applyChanges")));
        EXPECT_EQ(applied()->rxNumSamples(), 128u);
        const CsvExport applied128 = captureAndExport();
        EXPECT_EQ(applied128.headerSamples, 128);
        EXPECT_EQ(applied128.dataRows, 128);

        m_harness->disconnectDevice(m_harness->devices().last());
        ASSERT_TRUE(m_harness->unplugBoard(m_uuids.takeFirst()));
        ASSERT_TRUE(runUntil([&] { return m_harness->devices().isEmpty(); }));
    }
}
