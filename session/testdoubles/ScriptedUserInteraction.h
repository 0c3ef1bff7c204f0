#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QTimer>

#include "session/IUserInteraction.h"
#include "session/UserInputCompletion.h"

namespace Tavri::Client::Context::TestDoubles {

// The QR window as a test scripts it. It records the session's calls in order ("uri", "show", "input",
// "hide") and answers each text prompt, one event-loop turn later as a dialog would, with the next scripted
// answer. Without one left it closes the window, so that a test never hangs on the prompt.
class ScriptedUserInteraction : public Vorkel::Common::Client::UI::IUserInteraction {
 public:
  // What the user does at a prompt: types a text, or closes the window with its cancel action.
  struct InputAnswer {
    std::function<std::string()> text;
    bool closeWindow = false;
  };

  static InputAnswer Types(std::string text) {
    return {[text = std::move(text)] { return text; }, false};
  }
  // Reads the text when the prompt comes, e.g. the code from a phone that has only just made it.
  static InputAnswer TypesFrom(std::function<std::string()> text) { return {std::move(text), false}; }
  static InputAnswer ClosesWindow() { return {nullptr, true}; }

  void SetTunnelServiceUri(const std::string& tunnelServiceUri) override {
    calls.emplace_back("uri");
    reportedUris.push_back(tunnelServiceUri);
  }

  QCoro::Task<> ShowQrCodeWindowAsync(std::string title, std::string qrText) override {
    calls.emplace_back("show");
    titles.push_back(title);
    qrTexts.push_back(qrText);
    if (failShow) {
      throw std::runtime_error("The QR window could not be opened.");
    }
    windowOpen = true;
    if (onShow) {
      onShow(qrText);
    }
    co_return;
  }

  QCoro::Task<InputResult> GetUserInputAsync(std::string prompt) override {
    calls.emplace_back("input");
    prompts.push_back(prompt);
    InputAnswer answer = ClosesWindow();
    if (!answers.empty()) {
      answer = std::move(answers.front());
      answers.pop_front();
    }
    QTimer::singleShot(0, &timerOwner_, [this, answer = std::move(answer)] {
      if (answer.closeWindow) {
        CloseWindow();
      } else {
        input_.Continue(answer.text());
      }
    });
    co_return co_await input_.WaitAsync();
  }

  void HideQrCodeWindow(const std::string& text) override {
    calls.emplace_back("hide");
    hideTexts.push_back(text);
    windowOpen = false;
  }

  // The window's cancel action: the window closes, a pending prompt ends without text and the session is
  // told to cancel its relay request.
  void CloseWindow() {
    windowOpen = false;
    input_.Cancel();
    if (onCancel) {
      onCancel();
    }
  }

  std::deque<InputAnswer> answers;
  std::function<void(const std::string& qrText)> onShow;
  std::function<void()> onCancel;
  bool failShow = false;

  std::vector<std::string> calls;
  std::vector<std::string> reportedUris;
  std::vector<std::string> titles;
  std::vector<std::string> qrTexts;
  std::vector<std::string> prompts;
  std::vector<std::string> hideTexts;
  bool windowOpen = false;

 private:
  Vorkel::Common::Client::UI::UserInputCompletion input_;
  // A scripted answer still due when the double goes is dropped with it.
  QObject timerOwner_;
};

}  // namespace Tavri::Client::Context::TestDoubles
