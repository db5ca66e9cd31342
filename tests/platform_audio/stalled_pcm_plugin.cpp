// An ALSA PCM plugin for the tests: a sound device that fills its buffer and
// then takes nothing more, as a sound server that stopped consuming does.
// Loaded from the test's own configuration:
//     pcm_type.stalled { lib "<path of this module>" }
//     pcm.default { type stalled }
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <unistd.h>

#include <new>

namespace {

struct stalled_pcm {
    snd_pcm_ioplug_t io{};
    int never_ready[2] = {-1, -1};  // a pipe nobody writes: poll never wakes
};

int do_nothing(snd_pcm_ioplug_t*) { return 0; }
// The play position never moves: once the buffer is full, no room is left.
snd_pcm_sframes_t stuck_pointer(snd_pcm_ioplug_t*) { return 0; }
snd_pcm_sframes_t take_into_buffer(snd_pcm_ioplug_t*, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                                   snd_pcm_uframes_t size) {
    return static_cast<snd_pcm_sframes_t>(size);
}

int close_stalled(snd_pcm_ioplug_t* io) {
    auto* pcm = static_cast<stalled_pcm*>(io->private_data);
    close(pcm->never_ready[0]);
    close(pcm->never_ready[1]);
    delete pcm;
    return 0;
}

snd_pcm_ioplug_callback_t make_callbacks() {
    snd_pcm_ioplug_callback_t c{};
    c.start = do_nothing;
    c.stop = do_nothing;
    c.pointer = stuck_pointer;
    c.transfer = take_into_buffer;
    c.close = close_stalled;
    return c;
}
const snd_pcm_ioplug_callback_t callbacks = make_callbacks();

}  // namespace

extern "C" SND_PCM_PLUGIN_DEFINE_FUNC(stalled) {
    (void)root;
    (void)conf;
    auto* pcm = new (std::nothrow) stalled_pcm;
    if (!pcm) return -ENOMEM;
    if (pipe(pcm->never_ready) < 0) {
        delete pcm;
        return -errno;
    }
    pcm->io.version = SND_PCM_IOPLUG_VERSION;
    pcm->io.name = "stalled";
    pcm->io.callback = &callbacks;
    pcm->io.private_data = pcm;
    pcm->io.poll_fd = pcm->never_ready[0];
    pcm->io.poll_events = POLLIN;
    int err = snd_pcm_ioplug_create(&pcm->io, name, stream, mode);
    if (err < 0) {
        close(pcm->never_ready[0]);
        close(pcm->never_ready[1]);
        delete pcm;
        return err;
    }
    const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    const unsigned int format[] = {SND_PCM_FORMAT_S16};
    snd_pcm_ioplug_set_param_list(&pcm->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    snd_pcm_ioplug_set_param_list(&pcm->io, SND_PCM_IOPLUG_HW_FORMAT, 1, format);
    snd_pcm_ioplug_set_param_minmax(&pcm->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2);
    snd_pcm_ioplug_set_param_minmax(&pcm->io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
    snd_pcm_ioplug_set_param_minmax(&pcm->io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 1 << 20);
    snd_pcm_ioplug_set_param_minmax(&pcm->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    *pcmp = pcm->io.pcm;
    return 0;
}

extern "C" {
SND_PCM_PLUGIN_SYMBOL(stalled)
}
