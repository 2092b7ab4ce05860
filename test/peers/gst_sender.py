#!/usr/bin/python3
"""Video senders for the receiver tests, on GStreamer's own encoders.

Usage: gst_sender.py KIND [--port N] [--frames N] [--size WxH] [--user U --password P]
KIND: rtp-h264, rtp-h265, mpegts-udp (send to 127.0.0.1:N), mpegts-tcp (listen on
an OS-chosen port), rtsp (RTSP server on --port, or an OS-chosen one without it; basic auth when a
user is given).
--size sets the picture (320x240 unless given; the receiver benchmark sends 1920x1080).
Prints "READY port=N" once sending or listening, then runs until killed or the frames run out.
It ends with the process that started it: a test that aborts leaves no sender behind to hold
its output open.
"""
import argparse
import ctypes
import os
import signal
import sys

import gi

gi.require_version("Gst", "1.0")
from gi.repository import GLib, Gst  # noqa: E402

SOURCE = "videotestsrc is-live=true pattern=ball {frames} ! video/x-raw,width={width},height={height},framerate=30/1 ! videoconvert"
H264 = "openh264enc gop-size=15 ! h264parse config-interval=-1"
H265 = "x265enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! h265parse config-interval=-1"


PR_SET_PDEATHSIG = 1


def end_with_parent():
    parent = os.getppid()
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    # The parent may have gone before the request was made.
    if os.getppid() != parent:
        sys.exit(0)


def main():
    end_with_parent()
    parser = argparse.ArgumentParser()
    parser.add_argument("kind")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--frames", type=int, default=-1)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--size", default="320x240")
    args = parser.parse_args()
    Gst.init(None)
    frames = "num-buffers=%d" % args.frames if args.frames > 0 else ""
    width, height = (int(value) for value in args.size.split("x"))
    source = SOURCE.format(frames=frames, width=width, height=height)
    loop = GLib.MainLoop()

    if args.kind == "rtsp":
        return serve_rtsp(args, source, loop)

    if args.kind == "rtp-h264":
        tail = "%s ! rtph264pay pt=96 config-interval=-1 ! udpsink host=127.0.0.1 port=%d" % (H264, args.port)
    elif args.kind == "rtp-h265":
        tail = "%s ! rtph265pay pt=96 config-interval=-1 ! udpsink host=127.0.0.1 port=%d" % (H265, args.port)
    elif args.kind == "mpegts-udp":
        tail = "%s ! mpegtsmux alignment=7 ! udpsink host=127.0.0.1 port=%d" % (H264, args.port)
    elif args.kind == "mpegts-tcp":
        tail = "%s ! mpegtsmux ! tcpserversink name=out host=127.0.0.1 port=0 sync-method=latest-keyframe" % H264
    else:
        sys.exit("unknown kind " + args.kind)

    pipeline = Gst.parse_launch(source + " ! " + tail)
    bus = pipeline.get_bus()
    bus.add_signal_watch()
    bus.connect("message::eos", lambda *_: loop.quit())
    bus.connect("message::error", lambda _b, m: (print(m.parse_error(), file=sys.stderr), loop.quit()))
    pipeline.set_state(Gst.State.PLAYING)
    pipeline.get_state(Gst.CLOCK_TIME_NONE)
    port = args.port
    out = pipeline.get_by_name("out")
    if out is not None:
        port = out.get_property("current-port")
    print("READY port=%d" % port, flush=True)
    loop.run()
    pipeline.set_state(Gst.State.NULL)


def serve_rtsp(args, source, loop):
    gi.require_version("GstRtspServer", "1.0")
    from gi.repository import GstRtspServer

    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch("( %s ! %s ! rtph264pay name=pay0 pt=96 config-interval=-1 )" % (source, H264))
    factory.set_shared(True)
    if args.user:
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string(GstRtspServer.RTSP_TOKEN_MEDIA_FACTORY_ROLE, "viewer")
        auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
        server.set_auth(auth)
        permissions = GstRtspServer.RTSPPermissions()
        permissions.add_role("viewer")
        permissions.add_permission_for_role("viewer", GstRtspServer.RTSP_PERM_MEDIA_FACTORY_ACCESS, True)
        permissions.add_permission_for_role("viewer", GstRtspServer.RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, True)
        factory.set_permissions(permissions)
    server.get_mount_points().add_factory("/live", factory)
    if server.attach(None) == 0:
        sys.exit("cannot attach the RTSP server")
    print("READY port=%d" % server.get_bound_port(), flush=True)
    loop.run()


if __name__ == "__main__":
    main()
