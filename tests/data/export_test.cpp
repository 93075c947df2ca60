/*
 * Exports the database to JSON through a scripted save dialog and checks the written text, the
 * rules for file names, and what is left in the folder after success or failure. Most tests go
 * through export_to, which sets the dialog's answer and then calls data_export; the write failure
 * test calls write_export_file directly. The folder listing is compared as a whole, so a temporary
 * file left behind fails a test. Two tests put activity into the tracker first, to see which of it
 * the export writes to the database.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "data/data_support.h"
#include "data/export_file.h"
#include "session/session.h"
#include "tracker/tracker.h"

namespace velkin::testing {
namespace {

namespace fs = std::filesystem;

// Replaces any earlier content. The stream closes on return, so the bytes can be read by whatever
// runs next.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The answer has to be set before the command asks for it. nullopt stands for a cancelled dialog.
CallResult export_to(TestApp& app, const std::optional<std::string>& answer) {
  app.host().script_dialog(answer);
  return app.call("data_export");
}

TEST(DataExport, MatchesTheGoldenDocument) {
  TestApp app;
  load_all_tables_fixture(app);
  TempDir out;
  fs::path target = out.path() / "velkin-export.json";

  auto r = export_to(app, target.string());
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value, Json(true));
  EXPECT_TRUE(r.events.empty());

  std::string written = read_text_file(target);
  std::string golden = read_text_file(fixture_path("export_golden.json"));
  // Written only on a mismatch, outside the export folder so that the listing below stays exact.
  if (written != golden) write_text(fs::temp_directory_path() / "velkin-export-actual.json", written);
  EXPECT_EQ(written, golden) << "actual text left in " << (fs::temp_directory_path() / "velkin-export-actual.json");
  // One entry means that the temporary file was renamed to the target, not copied and left.
  EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{"velkin-export.json"});

  auto requests = app.host().dialog_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].parent, "main");
  EXPECT_EQ(requests[0].filter_name, "JSON");
  EXPECT_EQ(requests[0].extensions, std::vector<std::string>{"json"});
  EXPECT_EQ(requests[0].default_name, "velkin-export.json");
}

// Every value form the writer has, in a table outside the schema, against text written once.
TEST(DataExport, WritesEveryValueFormAsTheGoldenText) {
  TestApp app;
  {
    std::string sql = read_text_file(fixture_path("export_values.sql"));
    ASSERT_FALSE(sql.empty());
    auto conn = app.db().lock();
    exec_sql(*conn, sql);
  }
  TempDir out;
  fs::path target = out.path() / "values.json";
  auto r = export_to(app, target.string());
  ASSERT_TRUE(r.ok) << r.value;

  // The export time is the clock's; the rest is fixed by the fixture.
  std::string written = read_text_file(target);
  std::string golden = read_text_file(fixture_path("export_values_golden.json"));
  const std::string stamp = "\"exported_at\": " + std::to_string(app.clock().now_ms());
  auto at = written.find(stamp);
  // Stops here when the stamp is missing, because replace throws for a position past the end.
  ASSERT_NE(at, std::string::npos);
  // Both texts now carry 0 as export time, so the golden file does not depend on the clock.
  written.replace(at, stamp.size(), "\"exported_at\": 0");
  if (written != golden) write_text(fs::temp_directory_path() / "velkin-export-values.json", written);
  EXPECT_EQ(written, golden) << "actual text left in " << (fs::temp_directory_path() / "velkin-export-values.json");
}

TEST(DataExport, ChosenNamesAreCheckedAfterTheDialog) {
  struct Case {
    std::string name;
    bool accepted;
  };
  // The last extension decides, in any letter case, and something must stand before it. "..json"
  // passes as "." plus ".json"; ".json" is a name without an extension, and "export.json.bak" ends
  // in .bak.
  const std::vector<Case> cases = {
      {"export.json", true}, {"export.JSON", true},      {"..json", true},  {"a.JsOn", true},
      {".json", false},      {"export.json.bak", false}, {"export", false}, {"export.jsn", false},
      {"export.jsonx", false}, {"export.", false},       {"json", false},
  };
  TestApp app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each name, so the listing shows only what this case wrote.
    TempDir out;
    auto r = export_to(app, (out.path() / c.name).string());
    if (c.accepted) {
      ASSERT_TRUE(r.ok) << r.value;
      EXPECT_EQ(r.value, Json(true));
      EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{c.name});
    } else {
      EXPECT_EQ(r.error_code(), "invalid");
      EXPECT_EQ(r.message(), "Choose a JSON file.");
      EXPECT_TRUE(folder_entries(out.path()).empty());
    }
  }
  // A path that names a folder has no file name at all.
  TempDir out;
  // The trailing slash makes the last component empty, although the text before it ends in .json.
  auto r = export_to(app, (out.path() / "sub.json").string() + "/");
  EXPECT_EQ(r.message(), "Choose a JSON file.");
  EXPECT_TRUE(folder_entries(out.path()).empty());
}

TEST(DataExport, CancelledDialogAnswersFalseAndWritesNothing) {
  TestApp app;
  auto r = export_to(app, std::nullopt);
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value, Json(false));
  // The dialog was really shown, so false comes from the cancelled choice and not from an earlier
  // exit.
  EXPECT_EQ(app.host().dialog_requests().size(), 1u);
}

TEST(DataExport, MissingMainWindowIsNotFound) {
  TestApp app;
  // The dialog needs the main window as its parent. Without it the command stops before asking, so
  // the scripted path is never used.
  app.host().remove_window("main");
  auto r = export_to(app, "/tmp/never.json");
  EXPECT_EQ(r.error_code(), "not_found");
  EXPECT_EQ(r.message(), "main window not found");
  EXPECT_TRUE(app.host().dialog_requests().empty());
}

TEST(DataExport, FailedRenameKeepsTheTargetAndLeavesNoTemporaryFile) {
  // A folder of the chosen name cannot be replaced by a file, for root too.
  TestApp app;
  TempDir out;
  fs::path target = out.path() / "old.json";
  // rename cannot put a plain file in place of a directory, so the export fails at its last step,
  // when the temporary file is already written.
  fs::create_directory(target);
  write_text(target / "keep.txt", "old content");

  auto r = export_to(app, target.string());
  EXPECT_EQ(r.error_code(), "internal");
  EXPECT_EQ(r.message().rfind("export: ", 0), 0u) << r.message();
  EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{"old.json"});
  EXPECT_EQ(read_text_file(target / "keep.txt"), "old content");
}

TEST(DataExport, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempDir out;
  fs::path target = out.path() / "old.json";
  write_text(target, "{\"old\": true}\n");
  Json doc = Json::object();
  doc["tables"] = Json::object();
  doc["tables"]["big"] = Json::array();
  // 20000 rows of more than 30 characters each come to over 600000 bytes, far past the limit of
  // 16384 set below.
  for (int i = 0; i < 20000; ++i) doc["tables"]["big"].push_back(Json{{"id", i}, {"text", "some text to fill"}});

  // Writes past this size fail with EFBIG, whoever runs the test.
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns an
  // error that the export can report.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered; with the hard limit unchanged, the old value can be set again
  // without privileges.
  small.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // No assertion may come between this call and the two restoring lines: a fatal one would return
  // and leave the limit on for the tests that follow.
  auto r = write_export_file(target, doc, 1709640000000);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), AppError::Kind::Internal);
  EXPECT_EQ(display_app_error(r.error()).rfind("export: ", 0), 0u) << display_app_error(r.error());
  EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{"old.json"});
  // The old text is still whole, so the failed write never went to the target itself.
  EXPECT_EQ(read_text_file(target), "{\"old\": true}\n");
}

// A leftover is removed only if its full name fits the pattern, it is a plain file and nobody
// holds a lock on it. The kept names each break one of these conditions, apart from the last,
// which is the export itself.
TEST(DataExport, RemovesOnlyLeftoversOfItsOwnNameThatNoExportHolds) {
  TestApp app;
  TempDir out;
  const std::string stale = ".velkin-export-01HQZ0000000000000000000AA.tmp";
  const std::string held = ".velkin-export-01HQZ0000000000000000000BB.tmp";
  // Names that only look like ours, and entries that are not plain files.
  const std::vector<std::string> kept_names = {
      held,
      ".velkin-export-01HQZ0000000000000000000AA.tmp.bak",
      ".velkin-export-notaulid.tmp",
      "velkin-export-01HQZ0000000000000000000AA.tmp",
      ".velkin-export-01HQZ0000000000000000000CC.tmp",  // a folder
      ".velkin-export-01HQZ0000000000000000000DD.tmp",  // a link to a file elsewhere
      "velkin-export.json",
  };
  write_text(out.path() / stale, std::string(1 << 20, 'x'));
  // The first four are plain files: the locked one and three whose names nearly fit. The folder
  // and the link are made separately.
  for (size_t i = 0; i < 4; ++i) write_text(out.path() / kept_names[i], "partial");
  fs::create_directory(out.path() / kept_names[4]);
  TempDir elsewhere;
  write_text(elsewhere.path() / "target.tmp", "not ours");
  fs::create_symlink(elsewhere.path() / "target.tmp", out.path() / kept_names[5]);
  // Another program's export still writing its file holds its lock.
  int fd = ::open((out.path() / held).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A flock belongs to the open file description, so this lock also conflicts with a descriptor
  // the export opens in the same process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  auto r = export_to(app, (out.path() / "velkin-export.json").string());
  ::close(fd);
  ASSERT_TRUE(r.ok) << r.value;
  // The stale name is not in the list, so the comparison proves both its removal and that the
  // others stayed.
  auto expected = kept_names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_entries(out.path()), expected);
  // Neither the link nor the file it points to may be touched.
  EXPECT_EQ(read_text_file(elsewhere.path() / "target.tmp"), "not ours");

  // Once nothing holds it, the next export removes that one too.
  ASSERT_TRUE(export_to(app, (out.path() / "velkin-export.json").string()).ok);
  // The lock ended with the close above, and the name now counts as a leftover like the stale one.
  EXPECT_FALSE(fs::exists(out.path() / held));
}

TEST(DataExport, ReplacesAnExistingFileWhole) {
  TestApp app;
  TempDir out;
  fs::path target = out.path() / "export.json";
  // Longer than the export of an empty database. Writing over it in place would leave x characters
  // after the document, and the parse below would throw.
  write_text(target, std::string(100000, 'x'));
  auto r = export_to(app, target.string());
  ASSERT_TRUE(r.ok) << r.value;
  std::string text = read_text_file(target);
  auto doc = Json::parse(text);
  EXPECT_EQ(doc["schema_version"], 9);
  EXPECT_EQ(doc["tables"].size(), 14u);
  EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{"export.json"});
}

TEST(DataExport, MissingFolderFailsBeforeAnythingIsCreated) {
  TestApp app;
  TempDir out;
  // The parent folder does not exist and is not made by the export, so the outer folder stays
  // empty.
  auto r = export_to(app, (out.path() / "no-such-folder" / "export.json").string());
  EXPECT_EQ(r.error_code(), "internal");
  EXPECT_EQ(r.message().rfind("export: ", 0), 0u) << r.message();
  EXPECT_TRUE(folder_entries(out.path()).empty());
}

TEST(DataExport, TextThatIsNotUtf8FailsTheWholeExport) {
  TestApp app;
  {
    auto conn = app.db().lock();
    // The first two bytes are valid. C3 opens a two-byte sequence that 28 does not continue, so
    // the error names one byte at index 2. The cast stores the bytes as text without checking
    // them.
    exec_sql(*conn,
             "INSERT INTO item (id, kind, target, created_at, updated_at)"
             " VALUES ('i1', 'command', CAST(X'6F6BC328' AS TEXT), 1, 1)");
  }
  TempDir out;
  auto r = export_to(app, (out.path() / "export.json").string());
  EXPECT_EQ(r.error_code(), "internal");
  EXPECT_EQ(r.message(), "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_TRUE(folder_entries(out.path()).empty());
  // The read transaction was rolled back.
  auto conn = app.db().lock();
  // An open transaction would stay on the shared connection and get in the way of later commands.
  EXPECT_FALSE(conn->in_transaction());
}

// The open session's unwritten activity is written first; the open span stays open.
TEST(DataExport, IncludesTheOpenSessionsUnwrittenActivity) {
  TestApp app;
  load_all_tables_fixture(app);
  auto tracker = app.host().state().get<Tracker>();
  const int64_t now = app.clock().now_ms();
  auto span = [](std::string id, int64_t start, int64_t end) {
    ActivitySpan s;
    s.id = std::move(id);
    s.session_id = "01HSES00000000000000000002";
    s.started_at = start;
    s.ended_at = end;
    s.app_id = "code";
    s.app_name = "Code";
    return s;
  };
  {
    auto t = tracker->lock();
    // The context names the fixture's open session, which is what lets the export write its
    // activity.
    t->context = TrackerContext{"01HSES00000000000000000002", "01HTSK00000000000000000001"};
    t->pending_spans.push_back(span("01HACT00000000000000000010", now - 60000, now - 30000));
    // Starts where the pending span ends, and was last observed 2 s ago. The export has to store
    // that end and not now.
    t->open_span = span("01HACT00000000000000000011", now - 30000, now - 2000);
    t->last_sample_at = now - 2000;
  }
  TempDir out;
  auto r = export_to(app, (out.path() / "export.json").string());
  ASSERT_TRUE(r.ok) << r.value;
  auto doc = Json::parse(read_text_file(out.path() / "export.json"));
  std::map<std::string, int64_t> ends;
  for (const auto& row : doc["tables"]["activity_span"]) ends[row["id"]] = row["ended_at"];
  // at throws when the id is missing, so a span that was not exported fails the test and does not
  // read as 0.
  EXPECT_EQ(ends.at("01HACT00000000000000000010"), now - 30000);
  EXPECT_EQ(ends.at("01HACT00000000000000000011"), now - 2000);  // not closed at now

  auto t = tracker->lock();
  // Written spans leave the pending list, so they are not written a second time. The open one
  // stays in memory under its id.
  EXPECT_TRUE(t->pending_spans.empty());
  ASSERT_TRUE(t->open_span.has_value());
  EXPECT_EQ(t->open_span->id, "01HACT00000000000000000011");
}

TEST(DataExport, LeavesActivityOfAnotherSessionUnwritten) {
  TestApp app;
  load_all_tables_fixture(app);
  auto tracker = app.host().state().get<Tracker>();
  {
    auto t = tracker->lock();
    // This is not the session the fixture has open, so its span must not be written with the
    // export.
    t->context = TrackerContext{"01HSES00000000000000000001", "01HTSK00000000000000000001"};
    ActivitySpan s;
    s.id = "01HACT00000000000000000020";
    s.session_id = "01HSES00000000000000000001";
    t->pending_spans.push_back(s);
  }
  TempDir out;
  auto r = export_to(app, (out.path() / "export.json").string());
  ASSERT_TRUE(r.ok) << r.value;
  auto doc = Json::parse(read_text_file(out.path() / "export.json"));
  // The 2 spans are the fixture's own. The third stays in memory: it is neither exported nor
  // thrown away.
  EXPECT_EQ(doc["tables"]["activity_span"].size(), 2u);
  EXPECT_EQ(tracker->lock()->pending_spans.size(), 1u);
}

}  // namespace
}  // namespace velkin::testing
