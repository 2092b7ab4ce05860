#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

// One datagram with the time the kernel took it in (the socket needs SO_TIMESTAMPNS), so the
// listener's own delays do not count as the sender's; the current time when the kernel gave none.
inline std::pair<ssize_t, std::chrono::system_clock::time_point> receiveStamped(int fd, void *buffer, size_t capacity)
{
    iovec data{buffer, capacity};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr header{};
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    const ssize_t size = ::recvmsg(fd, &header, 0);
    auto stamp = std::chrono::system_clock::now();
    for (cmsghdr *message = CMSG_FIRSTHDR(&header); message; message = CMSG_NXTHDR(&header, message)) {
        if (message->cmsg_level == SOL_SOCKET && message->cmsg_type == SCM_TIMESTAMPNS) {
            timespec time{};
            std::memcpy(&time, CMSG_DATA(message), sizeof(time));
            stamp = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
        }
    }
    return {size, stamp};
}
