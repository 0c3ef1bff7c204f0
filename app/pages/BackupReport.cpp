/*
 * Turns the rows of a finished backup run into the body of its message box: IsError picks the mark
 * and the test id, ResultMessage gives the text.
 */
#include "app/pages/BackupReport.h"

namespace Tavri::App::PasswordManager::Components::Pages {

ViewNode BackupReport::Build(const std::vector<BackupOption>& rows) {
  ViewNode report("div");
  report.Class("tavri-message").TestId("backup-report");
  report.Child(ViewNode("p").Child(std::string(Head)));
  ViewNode list("ul");
  list.Class("ml-4 my-2");
  for (const BackupOption& row : rows) {
    if (!row.IsSelected) continue;
    // A chosen row without a message still gets its line, with the mark and a single space.
    list.Child(ViewNode("li")
                   .TestId(row.IsError ? "backup-report-failure" : "backup-report-success")
                   .Child(ViewNode("b").Child(std::string(row.IsError ? FailureMark : SuccessMark)))
                   .Child(" " + row.ResultMessage.value_or("")));
  }
  report.Child(std::move(list));
  report.Child(ViewNode("p").Child(std::string(Tail)));
  return report;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
