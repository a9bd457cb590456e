/*
 * Checks the quit protocol twice: alone on a fake clock, then through the menu, close button, exit
 * requests and second launch of a running application. Time moves only when a test advances the
 * clock, so the limit of two seconds is tested to the millisecond. The application tests tell an
 * asked page by the emitted events and an ended application by the shell's exit code.
 */
#include "app/quit.h"

#include <gtest/gtest.h>

#include "app/test_support.h"

namespace talvoy::app::testing {
namespace {

using namespace std::chrono_literals;

TEST(QuitProtocol, ForcesOnlyTwoWholeSecondsAfterTheFirstUnansweredRequest) {
    base::FakeClock clock;
    QuitProtocol quit(clock);
    EXPECT_FALSE(quit.forced());
    clock.advance(1900ms);
    EXPECT_FALSE(quit.forced());
    clock.advance(100ms);  // 2.0 s after the first request, not the second
    EXPECT_TRUE(quit.forced());
    EXPECT_TRUE(quit.forced());  // the first request stays the reference
}

// The 5 s pass before the acknowledgement and would have forced the next request. After it the
// count restarts, and 1999 ms is still one whole second.
TEST(QuitProtocol, AcknowledgementMakesTheNextRequestAFirstOne) {
    base::FakeClock clock;
    QuitProtocol quit(clock);
    EXPECT_FALSE(quit.forced());
    clock.advance(5s);
    quit.acknowledge();
    EXPECT_FALSE(quit.forced());
    clock.advance(1999ms);
    EXPECT_FALSE(quit.forced());
}

// The running application on a fake shell, with the quit protocol on a fake clock.
class QuitTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_EQ(run_app(), 0);
    }
    // Counts events sent to no particular target and with a null payload; one sent in another form
    // would not count as asking the page.
    std::size_t quit_requests() const {
        std::size_t count = 0;
        for (const auto& e : shell_->emitted())
            if (e.event == "quit-requested" && !e.target && e.payload.is_null()) ++count;
        return count;
    }
};

TEST_F(QuitTest, MenuHasOnlyOurQuitItemAtTheEndAndKeepsTheOthers) {
    const auto& app_menu = shell_->menu()->entries.front();
    std::vector<std::string> ids;
    for (const auto& item : app_menu.items) ids.push_back(item.id);
    // The exact list shows that the new item comes last and that the item with an empty id is kept
    // in its place.
    EXPECT_EQ(ids, (std::vector<std::string>{"about", "", "hide", "quit"}));
    const auto& quit = app_menu.items.back();
    EXPECT_EQ(quit.kind, platform::MenuItem::Kind::Custom);
    EXPECT_EQ(quit.text, "Quit Talvoy");
    EXPECT_EQ(quit.accelerator, "CmdOrCtrl+Q");
    EXPECT_TRUE(quit.enabled);
    EXPECT_EQ(shell_->menu()->entries[1].items.size(), 2u);  // Edit menu untouched
}

// Clicks come at 0 s, 1 s and 2 s. The first two ask the page; the third is two seconds after the
// first, so it exits without a third event.
TEST_F(QuitTest, MenuQuitAsksThePageUntilTwoSecondsPassUnanswered) {
    shell_->click_menu("quit");
    clock_.advance(1s);
    shell_->click_menu("quit");
    EXPECT_EQ(quit_requests(), 2u);
    EXPECT_FALSE(shell_->exit_code().has_value());
    clock_.advance(1s);
    shell_->click_menu("quit");
    EXPECT_EQ(quit_requests(), 2u);
    EXPECT_EQ(shell_->exit_code(), 0);
}

TEST_F(QuitTest, AnAcknowledgingPageIsAskedEveryTimeAndDecidesItself) {
    for (int i = 0; i < 3; ++i) {
        shell_->click_menu("quit");
        const int call = shell_->invoke("quit_ack");
        EXPECT_TRUE(shell_->answer(call)->ok());
        EXPECT_EQ(std::get<json::Json>(shell_->answer(call)->value), nullptr);
        // Longer than the limit, so without the acknowledgement in each round the next click would
        // end the application.
        clock_.advance(3s);
    }
    EXPECT_EQ(quit_requests(), 3u);
    EXPECT_FALSE(shell_->exit_code().has_value());
    shell_->click_menu("about");  // other items are not ours
    EXPECT_EQ(quit_requests(), 3u);
}

TEST_F(QuitTest, ExitRequestWithoutCodeIsCancelledWhileAWindowIsOpen) {
    EXPECT_FALSE(shell_->request_exit());
    EXPECT_EQ(quit_requests(), 1u);
    clock_.advance(2s);
    // request_exit() tells whether the exit went ahead. At 2 s it does, and the page is not asked
    // a second time.
    EXPECT_TRUE(shell_->request_exit());
    EXPECT_EQ(quit_requests(), 1u);
}

TEST_F(QuitTest, CloseButtonIsAQuitRequestWithTheSameFallback) {
    // Kept for the page, which acknowledges: every later close is kept too, however late.
    EXPECT_FALSE(shell_->request_close());
    EXPECT_TRUE(shell_->answer(shell_->invoke("quit_ack"))->ok());
    clock_.advance(5s);
    EXPECT_FALSE(shell_->request_close());
    // Unanswered: kept under two whole seconds, closed and ended with status 0 at two.
    clock_.advance(1999ms);
    EXPECT_FALSE(shell_->request_close());
    EXPECT_FALSE(shell_->exit_code().has_value());
    // Completes two seconds since the unanswered close request; the earlier, acknowledged one no
    // longer matters.
    clock_.advance(1ms);
    EXPECT_TRUE(shell_->request_close());
    EXPECT_EQ(shell_->exit_code(), 0);
    EXPECT_EQ(quit_requests(), 0u);  // the shell tells the page of a close request itself
}

TEST_F(QuitTest, CloseAndQuitShareTheFirstUnansweredRequest) {
    shell_->click_menu("quit");
    clock_.advance(2s);
    // No close was requested before, yet this one is forced, because the menu click two seconds
    // earlier started the shared waiting time.
    EXPECT_TRUE(shell_->request_close());
    EXPECT_EQ(shell_->exit_code(), 0);
}

TEST_F(QuitTest, ExitRequestWithCodeIsNeverCancelled) {
    shell_->click_menu("quit");  // an unanswered request is pending
    EXPECT_TRUE(shell_->request_exit(0));
    EXPECT_EQ(shell_->exit_code(), 0);
}

TEST_F(QuitTest, ExitRequestWithoutAWindowGoesAheadSilently) {
    ASSERT_TRUE(shell_->request_exit(3));  // closes the window
    // Without a window there is no page to decide, so the request passes at once and no event is
    // sent.
    EXPECT_TRUE(shell_->request_exit());
    EXPECT_EQ(quit_requests(), 0u);
}

TEST_F(QuitTest, FailedSendStillCountsAsAsked) {
    shell_->fail_emit = true;
    shell_->click_menu("quit");
    clock_.advance(2s);
    shell_->click_menu("quit");
    EXPECT_EQ(shell_->exit_code(), 0);
}

TEST_F(QuitTest, SecondLaunchBringsTheWindowForward) {
    shell_->second_launch({"talvoy", "talvoy://callback"}, "/");
    const auto log = shell_->log();
    // Just the last three log entries are compared, since starting the application may have logged
    // others. Their order matters: the window is restored and shown before it gets the focus.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
}

}  // namespace
}  // namespace talvoy::app::testing
