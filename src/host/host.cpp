/*
 * Checks event names, builds reply envelopes and gathers a batch's answers into one JSON array.
 * page_batch_replies hands out a pair of reply functions per call; both write into one shared
 * BatchAnswers under its mutex, and the answer that brings the open count to zero sends the list.
 * The functions' shared pointers keep that state alive.
 */
#include "host/host.h"

#include <mutex>

namespace velkin {

bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// value_text goes in as it stands, so it must already be JSON; a plain message has to be dumped
// first.
std::string page_reply_text(bool ok, std::string_view value_text) {
  std::string_view head = ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
  std::string out;
  out.reserve(head.size() + value_text.size() + 1);
  out += head;
  out += value_text;
  out += '}';
  return out;
}

namespace {

struct BatchAnswers {
  std::mutex mutex;
  std::vector<std::string> texts;
  std::vector<bool> answered;
  size_t left;
  std::function<void(std::string)> done;

  void answer(size_t i, std::string text) {
    std::string list;
    {
      std::lock_guard lock(mutex);
      // A repeated answer must stop here: once the list is built, texts is empty and texts[i] no
      // longer exists.
      if (answered[i]) return;
      answered[i] = true;
      texts[i] = std::move(text);
      if (--left > 0) return;
      size_t size = 2;
      for (const auto& t : texts) size += t.size() + 1;
      list.reserve(size);
      list += '[';
      for (size_t k = 0; k < texts.size(); ++k) {
        if (k > 0) list += ',';
        list += texts[k];
      }
      list += ']';
      texts.clear();
    }
    // Called with the mutex released, so done may lead to another answer without a deadlock.
    done(std::move(list));
  }
};

// One call of a batch; when the last copy of its reply functions goes unanswered, the
// call is refused, so the batch still answers.
struct BatchCall {
  BatchCall(std::shared_ptr<BatchAnswers> a, size_t i) : answers(std::move(a)), index(i) {}
  BatchCall(const BatchCall&) = delete;
  BatchCall& operator=(const BatchCall&) = delete;
  // Runs for answered calls too, where the answered flag turns it into a no-op.
  ~BatchCall() { answers->answer(index, page_reply_text(false, dump_json(Json("the call ended without an answer")))); }
  std::shared_ptr<BatchAnswers> answers;
  size_t index;
};

}  // namespace

std::vector<PageCallReply> page_batch_replies(size_t count, std::function<void(std::string list_text)> done) {
  // With no calls, no last answer would ever trigger done, so it runs at once.
  if (count == 0) {
    done("[]");
    return {};
  }
  auto answers = std::make_shared<BatchAnswers>();
  answers->texts.resize(count);
  answers->answered.assign(count, false);
  answers->left = count;
  answers->done = std::move(done);
  std::vector<PageCallReply> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    auto call = std::make_shared<BatchCall>(answers, i);
    out.push_back(PageCallReply{
        [call](bool ok, Json value) { call->answers->answer(call->index, page_reply_text(ok, dump_json(value))); },
        [call](bool ok, std::string text) { call->answers->answer(call->index, page_reply_text(ok, text)); }});
  }
  return out;
}

}  // namespace velkin
