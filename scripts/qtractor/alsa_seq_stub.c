// LD_PRELOAD stand-in for the ALSA sequencer, for hosts that refuse to start their engine when the machine has no
// /dev/snd/seq (containers, CI boxes). It offers one client with no peers, never delivers input and swallows output:
// enough for a host that only needs the sequencer to exist while the plug-in runs on JACK audio.
#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum
{
    // The one client id that the look-ups below accept.
    STUB_CLIENT_ID = 128,
    STUB_QUEUE_ID = 0
};

// The real type behind the opaque snd_seq_t handle. Functions that need state cast the handle
// back, so a handle must come from this file's snd_seq_open.
typedef struct
{
    int wake_pipe[2];
    int next_port;
} stub_seq_t;

int snd_seq_open(snd_seq_t **handle, const char *name, int streams, int mode)
{
    (void) name;
    (void) streams;
    (void) mode;
    // Zeroed memory makes next_port start at 0.
    stub_seq_t *seq = calloc(1, sizeof(stub_seq_t));
    if (seq == NULL)
        return -ENOMEM;
    // A pipe nobody writes to: its read end gives the host a pollable descriptor that never fires.
    if (pipe(seq->wake_pipe) != 0)
    {
        free(seq);
        return -errno;
    }
    // A read from the empty pipe returns at once with EAGAIN instead of blocking the host.
    fcntl(seq->wake_pipe[0], F_SETFL, O_NONBLOCK);
    *handle = (snd_seq_t *) seq;
    return 0;
}

// Accepts a null handle as already closed. Otherwise both pipe ends and the memory are released,
// so the handle and the descriptor handed out for polling are invalid afterwards.
int snd_seq_close(snd_seq_t *handle)
{
    stub_seq_t *seq = (stub_seq_t *) handle;
    if (seq == NULL)
        return 0;
    close(seq->wake_pipe[0]);
    close(seq->wake_pipe[1]);
    free(seq);
    return 0;
}

int snd_seq_client_id(snd_seq_t *handle) { (void) handle; return STUB_CLIENT_ID; }
int snd_seq_set_client_name(snd_seq_t *handle, const char *name) { (void) handle; (void) name; return 0; }
int snd_seq_alloc_queue(snd_seq_t *handle) { (void) handle; return STUB_QUEUE_ID; }
int snd_seq_free_queue(snd_seq_t *handle, int q) { (void) handle; (void) q; return 0; }

// Reports success for any queue command, such as start or stop, without keeping a running state.
int snd_seq_control_queue(snd_seq_t *handle, int q, int type, int value, snd_seq_event_t *ev)
{
    (void) handle; (void) q; (void) type; (void) value; (void) ev;
    return 0;
}

int snd_seq_create_simple_port(snd_seq_t *handle, const char *name, unsigned int caps, unsigned int type)
{
    (void) name; (void) caps; (void) type;
    // Ports are numbered 0, 1, 2 in order of creation, and next_port doubles as the upper bound
    // for port look-ups.
    return ((stub_seq_t *) handle)->next_port++;
}

// Leaves next_port as it is, so a later port does not reuse the number.
int snd_seq_delete_simple_port(snd_seq_t *handle, int port) { (void) handle; (void) port; return 0; }
int snd_seq_drain_output(snd_seq_t *handle) { (void) handle; return 0; }
int snd_seq_drop_input(snd_seq_t *handle) { (void) handle; return 0; }
int snd_seq_drop_output(snd_seq_t *handle) { (void) handle; return 0; }

int snd_seq_event_input(snd_seq_t *handle, snd_seq_event_t **ev)
{
    (void) handle;
    *ev = NULL;
    // The answer of a non-blocking sequencer with nothing to read; the event pointer is cleared so
    // the caller has no stale event.
    return -EAGAIN;
}

int snd_seq_event_input_pending(snd_seq_t *handle, int fetch) { (void) handle; (void) fetch; return 0; }
// Output counts as accepted and is dropped at once, which is why draining above has nothing to
// wait for.
int snd_seq_event_output(snd_seq_t *handle, snd_seq_event_t *ev) { (void) handle; (void) ev; return 0; }
int snd_seq_event_output_direct(snd_seq_t *handle, snd_seq_event_t *ev) { (void) handle; (void) ev; return 0; }
int snd_seq_free_event(snd_seq_event_t *ev) { (void) ev; return 0; }

// Shared by both port look-ups. It writes just the client and port numbers, so other fields of
// info keep what the caller had there.
static int fill_own_port(snd_seq_t *handle, int client, int port, snd_seq_port_info_t *info)
{
    // After two ports have been created, 0 and 1 pass while 2 and -1 yield -ENOENT.
    if (client != STUB_CLIENT_ID || port < 0 || port >= ((stub_seq_t *) handle)->next_port)
        return -ENOENT;
    snd_seq_port_info_set_client(info, client);
    snd_seq_port_info_set_port(info, port);
    return 0;
}

// Only the host's own client and ports exist; every other look-up fails the way the kernel answers a missing peer.
int snd_seq_get_any_client_info(snd_seq_t *handle, int client, snd_seq_client_info_t *info)
{
    (void) handle;
    if (client != STUB_CLIENT_ID)
        return -ENOENT;
    snd_seq_client_info_set_client(info, client);
    return 0;
}

int snd_seq_get_any_port_info(snd_seq_t *handle, int client, int port, snd_seq_port_info_t *info)
{
    return fill_own_port(handle, client, port, info);
}

int snd_seq_get_port_info(snd_seq_t *handle, int port, snd_seq_port_info_t *info)
{
    // This call takes no client argument, so the stub's own id is supplied and the client check
    // passes.
    return fill_own_port(handle, STUB_CLIENT_ID, port, info);
}

int snd_seq_set_port_info(snd_seq_t *handle, int port, snd_seq_port_info_t *info)
{
    (void) handle; (void) port; (void) info;
    return 0;
}

// Fails on the first call, so a host that loops until an error sees an empty client list. The port
// query below ends its loop the same way.
int snd_seq_query_next_client(snd_seq_t *handle, snd_seq_client_info_t *info)
{
    (void) handle; (void) info;
    return -ENOENT;
}

int snd_seq_query_next_port(snd_seq_t *handle, snd_seq_port_info_t *info)
{
    (void) handle; (void) info;
    return -ENOENT;
}

// Reports no connections, even after snd_seq_subscribe_port has returned success.
int snd_seq_query_port_subscribers(snd_seq_t *handle, snd_seq_query_subscribe_t *subs)
{
    (void) handle; (void) subs;
    return -ENOENT;
}

int snd_seq_get_queue_status(snd_seq_t *handle, int q, snd_seq_queue_status_t *status)
{
    (void) handle; (void) q;
    // The structure is opaque to callers of the library, so its size comes from the library
    // function rather than sizeof. The host reads a queue with all fields zero.
    memset(status, 0, snd_seq_queue_status_sizeof());
    return 0;
}

int snd_seq_get_queue_tempo(snd_seq_t *handle, int q, snd_seq_queue_tempo_t *tempo)
{
    (void) handle; (void) q;
    memset(tempo, 0, snd_seq_queue_tempo_sizeof());
    return 0;
}

// Accepted but not stored: snd_seq_get_queue_tempo still returns zeros afterwards.
int snd_seq_set_queue_tempo(snd_seq_t *handle, int q, snd_seq_queue_tempo_t *tempo)
{
    (void) handle; (void) q; (void) tempo;
    return 0;
}

int snd_seq_set_queue_timer(snd_seq_t *handle, int q, snd_seq_queue_timer_t *timer)
{
    (void) handle; (void) q; (void) timer;
    return 0;
}

// Must match the number of entries that snd_seq_poll_descriptors fills in, since hosts size their
// array from it.
int snd_seq_poll_descriptors_count(snd_seq_t *handle, short events)
{
    (void) handle; (void) events;
    return 1;
}

int snd_seq_poll_descriptors(snd_seq_t *handle, struct pollfd *pfds, unsigned int space, short events)
{
    // Without room for an entry, nothing is written and the count returned is zero.
    if (space < 1)
        return 0;
    pfds[0].fd = ((stub_seq_t *) handle)->wake_pipe[0];
    // The descriptor is the read end of the pipe, so just the input request is kept: POLLIN |
    // POLLOUT becomes POLLIN.
    pfds[0].events = events & POLLIN;
    pfds[0].revents = 0;
    return 1;
}

// No events are ever queued, so there is nothing to remove.
int snd_seq_remove_events(snd_seq_t *handle, snd_seq_remove_events_t *info)
{
    (void) handle; (void) info;
    return 0;
}

// Claims success without recording the connection, so a host that restores its connections can
// carry on.
int snd_seq_subscribe_port(snd_seq_t *handle, snd_seq_port_subscribe_t *sub)
{
    (void) handle; (void) sub;
    return 0;
}

int snd_seq_unsubscribe_port(snd_seq_t *handle, snd_seq_port_subscribe_t *sub)
{
    (void) handle; (void) sub;
    return 0;
}
