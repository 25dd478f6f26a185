/*
 * Implements the tests' operator: each message or question is matched against the next announced
 * expectation, in order, and questions return its answer; wait windows are only recorded. All
 * prompts are logged in shown, wait windows in waits and waitTexts, so tests can inspect them
 * afterward.
 */
#include "scripted_ui.h"

#include <gtest/gtest.h>

namespace blend::test {
namespace {

class RecordingWait : public WaitWindow {
 public:
  explicit RecordingWait(std::vector<std::string>& texts) : texts_(texts) {}
  // Appends to the ScriptedUi's own waitTexts, so a wait window must not outlive the ScriptedUi
  // that made it.
  void setText(std::string_view text) override { texts_.emplace_back(text); }

 private:
  std::vector<std::string>& texts_;
};

}  // namespace

ScriptedUi::~ScriptedUi() {
  // Any expectation still queued when the operator goes fails the test.
  for (const Expected& e : expected_)
    ADD_FAILURE() << "expected " << (e.question ? "question" : "message") << " never came: "
                  << e.text;
}

ScriptedUi& ScriptedUi::expectMessage(std::string text, std::string title) {
  expected_.push_back({false, std::move(text), std::move(title), false});
  return *this;
}

ScriptedUi& ScriptedUi::expectYesNo(std::string text, bool answer) {
  expected_.push_back({true, std::move(text), {}, answer});
  return *this;
}

const ScriptedUi::Expected* ScriptedUi::next(bool question, std::string_view text,
                                             std::string_view title) {
  // Logged before checking, so an unexpected prompt also appears in shown.
  shown.push_back(std::string(title) + "|" + std::string(text));
  const char* kind = question ? "question" : "message";
  if (expected_.empty()) {
    ADD_FAILURE() << "unexpected " << kind << ": [" << title << "] " << text;
    return nullptr;
  }
  // The returned pointer stays valid only until the next call, which overwrites the same static
  // copy.
  static Expected taken;
  taken = expected_.front();
  expected_.pop_front();
  EXPECT_EQ(taken.question, question) << "wrong kind of prompt: " << text;
  // The expected text need only appear somewhere in the prompt's text.
  EXPECT_NE(std::string_view(text).find(taken.text), std::string_view::npos)
      << "expected " << kind << " containing \"" << taken.text << "\", got \"" << text << "\"";
  // An empty expected title accepts any title.
  if (!taken.title.empty()) {
    EXPECT_EQ(taken.title, title);
  }
  return &taken;
}

void ScriptedUi::message(std::string_view text, std::string_view title, MessageKind) {
  next(false, text, title);
}

bool ScriptedUi::yesNo(std::string_view text, std::string_view title) {
  const Expected* e = next(true, text, title);
  // An unexpected question is answered no.
  return e && e->answer;
}

void ScriptedUi::beep(int, int) { ++beeps; }

std::unique_ptr<WaitWindow> ScriptedUi::wait(std::string_view text) {
  // With no title the waits entry begins with "|".
  return wait(text, {});
}

std::unique_ptr<WaitWindow> ScriptedUi::wait(std::string_view text, std::string_view title) {
  waitTexts.emplace_back(text);
  waits.push_back(std::string(title) + "|" + std::string(text));
  return std::make_unique<RecordingWait>(waitTexts);
}

}  // namespace blend::test
