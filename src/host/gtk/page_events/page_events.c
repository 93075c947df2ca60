/* The program's events for its pages, loaded into the web process.
 *
 * The engine's own way into a page, a script run in it, is a round trip through the engine's
 * queues of both processes for each page: every second of a running session, the clock's tick
 * woke both processes' queue and main threads about seven times. Here the program writes each
 * event once on a socket of its own, from whichever thread emits it, and this process's main
 * thread hands it to every page: one wake-up, no answer.
 *
 * At its start this library makes the socket pair and sends the program one end over the
 * engine's own channel (the one message it ever sends). A frame on it is a little-endian u32,
 * the length of the rest; a u64, the page it is for (0: every page); the event's name, a zero
 * byte and the payload's JSON text. A page gets it only while it shows one of the program's own
 * origins (the initialisation data), and in a task of its own through a message channel: the
 * page's promise jobs then run as after any other task.
 *
 * While events arrive, the pages' script heap is also collected now and then (the second member
 * of the initialisation data, in seconds; 0: never). The engine's collector waits until its own
 * heap has grown to 32 MB; a running session's ticks add only a few KB a second to it, yet what
 * those dead objects hold outside it stays until they are collected: without this, the web
 * process grew about 0.4 MB a minute for the half hour or more before the engine's first
 * collection. The engine's public call only hints at a collection and none came; its exported
 * synchronous one collects (a few ms for these pages).
 *
 * A due collection is made only once the memory in use has grown by the third member (KiB; 0:
 * every time) above the least seen since the last one (page_events_rule.h). Each costs more than
 * its own few ms: with a session paused, they took about a fifth of this process's CPU while its
 * memory stood still. The memory is the system allocator's count, which holds the engine's when
 * the program chose that allocator; under another one every due collection is made. */
#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <webkit2/webkit-web-extension.h>

#include "page_events_rule.h"

#include <dlfcn.h>
#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* Hands (event, payload) to the page's window.__velkinEvent in a task of its own: a message the
 * window posts to itself, marked with a token only this closure knows and kept from the page's
 * own listeners (this one comes first, before any script of the page). A message port would
 * carry it through the engine's network process. */
static const char kDeliver[] =
    "(()=>{const r=new Uint32Array(4);crypto.getRandomValues(r);const t='velkin:'+r.join('.');"
    "const post=window.postMessage.bind(window);"
    "window.addEventListener('message',(m)=>{const d=m.data;"
    "if(m.source!==window||!Array.isArray(d)||d[0]!==t)return;"
    "m.stopImmediatePropagation();const f=window.__velkinEvent;if(f)f(d[1],d[2]);},true);"
    "return (e,p)=>post([t,e,p],'*');})()";

static const char kDeliveryKey[] = "velkin-event-delivery";

typedef struct {
  JSCContext* context;
  JSCValue* deliver;
} Delivery;

static char** trusted_origins;
static GPtrArray* pages;
static GByteArray* input;
static int events_fd = -1;
static guint collect_every;
static guint collection;
static guint64 growth_bytes;
static gboolean counts_memory;
static CollectionFloor memory_floor = {0, FALSE};

static void delivery_free(gpointer data) {
  Delivery* d = data;
  g_clear_object(&d->deliver);
  g_clear_object(&d->context);
  g_free(d);
}

static gboolean trusted_page(WebKitWebPage* page) {
  const char* uri = webkit_web_page_get_uri(page);
  if (!uri || !trusted_origins) return FALSE;
  for (char** o = trusted_origins; *o; ++o) {
    size_t n = strlen(*o);
    if (strncmp(uri, *o, n) == 0 && uri[n] == '/') return TRUE;
  }
  return FALSE;
}

/* Each new document of a page's main frame gets its delivery function before its scripts run. */
static void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                                     gpointer data) {
  (void)data;
  if (!webkit_frame_is_main_frame(frame)) return;
  g_object_set_data(G_OBJECT(page), kDeliveryKey, NULL);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (!context) return;
  JSCValue* made = jsc_context_evaluate(context, kDeliver, -1);
  if (jsc_context_get_exception(context) || !made || !jsc_value_is_function(made)) {
    jsc_context_clear_exception(context);
    g_clear_object(&made);
    g_object_unref(context);
    return;
  }
  Delivery* d = g_new0(Delivery, 1);
  d->context = context;
  d->deliver = made;
  g_object_set_data_full(G_OBJECT(page), kDeliveryKey, d, delivery_free);
}

typedef void (*CollectNow)(JSContextRef);

static gboolean collect(gpointer data) {
  (void)data;
  collection = 0;
  static CollectNow now;
  static gboolean looked;
  if (!looked) {
    looked = TRUE;
    now = (CollectNow)dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
  }
  if (!now) return G_SOURCE_REMOVE;
  if (counts_memory) {
    struct mallinfo2 m = mallinfo2();
    if (!collection_due(&memory_floor, (guint64)m.uordblks + (guint64)m.hblkhd, growth_bytes)) return G_SOURCE_REMOVE;
  }
  /* All of this process's pages share one heap: one page's context collects it. */
  for (guint i = 0; i < pages->len; ++i) {
    WebKitWebPage* page = g_ptr_array_index(pages, i);
    if (!g_object_get_data(G_OBJECT(page), kDeliveryKey)) continue;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!context) continue;
    now(context);
    break;
  }
  return G_SOURCE_REMOVE;
}

/* Once a collection is due: no timer while no event comes. */
static void collect_later(void) {
  if (collect_every && !collection) collection = g_timeout_add_seconds(collect_every, collect, NULL);
}

static void deliver(guint64 page_id, const char* event, const char* payload) {
  for (guint i = 0; i < pages->len; ++i) {
    WebKitWebPage* page = g_ptr_array_index(pages, i);
    if (page_id && webkit_web_page_get_id(page) != page_id) continue;
    if (!trusted_page(page)) continue;
    Delivery* d = g_object_get_data(G_OBJECT(page), kDeliveryKey);
    if (!d) continue;
    JSCValue* r = jsc_value_function_call(d->deliver, G_TYPE_STRING, event, G_TYPE_STRING, payload, G_TYPE_NONE);
    g_clear_object(&r);
    jsc_context_clear_exception(d->context);
    collect_later();
  }
}

static void take_frames(void) {
  for (;;) {
    if (input->len < 4) return;
    uint32_t length = (uint32_t)input->data[0] | (uint32_t)input->data[1] << 8 | (uint32_t)input->data[2] << 16 |
                      (uint32_t)input->data[3] << 24;
    if (input->len - 4 < length) return;
    const guint8* frame = input->data + 4;
    if (length >= 9) {
      guint64 page_id = 0;
      for (int i = 7; i >= 0; --i) page_id = page_id << 8 | frame[i];
      const char* event = (const char*)frame + 8;
      const char* end = memchr(event, '\0', length - 8);
      if (end) {
        char* payload = g_strndup(end + 1, length - 8 - (gsize)(end - event) - 1);
        deliver(page_id, event, payload);
        g_free(payload);
      }
    }
    g_byte_array_remove_range(input, 0, 4 + length);
  }
}

static gboolean on_events(gint fd, GIOCondition condition, gpointer data) {
  (void)data;
  guint8 buffer[16384];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      g_byte_array_append(input, buffer, (guint)n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !(condition & (G_IO_HUP | G_IO_ERR))) break;
    /* The program has gone or let go of the socket. */
    take_frames();
    close(fd);
    events_fd = -1;
    return G_SOURCE_REMOVE;
  }
  take_frames();
  return G_SOURCE_CONTINUE;
}

static void on_page_gone(gpointer data, GObject* page) {
  (void)data;
  g_ptr_array_remove(pages, page);
}

static void on_page_created(WebKitWebExtension* extension, WebKitWebPage* page, gpointer data) {
  (void)extension;
  (void)data;
  g_ptr_array_add(pages, page);
  g_object_weak_ref(G_OBJECT(page), on_page_gone, NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                    const GVariant* user_data) {
  if (!user_data || !g_variant_is_of_type((GVariant*)user_data, G_VARIANT_TYPE("(asuu)"))) return;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  guint32 growth_kib = 0;
  g_variant_get((GVariant*)user_data, "(^asuu)", &trusted_origins, &collect_every, &growth_kib);
  growth_bytes = (guint64)growth_kib * 1024;
  /* The engine's own allocator keeps its memory out of the system allocator's count. */
  const char* allocator = g_getenv("Malloc");
  counts_memory = growth_bytes > 0 && allocator && strcmp(allocator, "1") == 0;
  pages = g_ptr_array_new();
  input = g_byte_array_new();
  events_fd = fds[0];
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   NULL);
  /* Before the engine's own messages: an event never waits behind the answer it came with. */
  g_unix_fd_add_full(G_PRIORITY_HIGH, events_fd, G_IO_IN | G_IO_HUP | G_IO_ERR, on_events, NULL, NULL);
  GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list("velkin:events", NULL, list);
  g_object_unref(list);
  webkit_web_extension_send_message_to_context(extension, message, NULL, NULL, NULL);
}
