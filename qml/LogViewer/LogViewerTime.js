.pragma library

// Elapsed seconds as h:mm:ss, m:ss or "12s", with the given decimals on the seconds. Rounded
// once, in whole units of the last decimal, before hours and minutes are split off: rounding the
// seconds left over gave "1:60" for 119.7 s, as a round-up could not carry into the minutes.
function elapsed(seconds, decimals) {
    const negative = seconds < 0
    const scale = Math.pow(10, decimals)
    let units = Math.round(Math.abs(seconds) * scale)
    const hours = Math.floor(units / (3600 * scale))
    units -= hours * 3600 * scale
    const minutes = Math.floor(units / (60 * scale))
    units -= minutes * 60 * scale
    let secs = (units / scale).toFixed(decimals)
    const sign = negative ? "-" : ""
    if (hours > 0 || minutes > 0) {
        if (units < 10 * scale) {
            secs = "0" + secs
        }
        if (hours > 0) {
            return sign + hours + ":" + (minutes < 10 ? "0" : "") + minutes + ":" + secs
        }
        return sign + minutes + ":" + secs
    }
    return sign + secs + "s"
}

// Decimals for a cursor time: finer when a pixel covers less time.
function decimalsFor(span, pixelWidth) {
    const perPixel = span / Math.max(1, pixelWidth)
    if (perPixel < 0.1) {
        return 2
    }
    if (perPixel < 1) {
        return 1
    }
    return 0
}

// Set, and not before the epoch. The epoch itself is a valid origin: logs stamped from it (a
// simulated vehicle's) give exactly that, and were shown with no start time at all.
function validStartTime(startTime) {
    return !!startTime && !isNaN(startTime.getTime()) && startTime.getTime() >= 0
}

// The local clock time of the log's start plus elapsed seconds.
function localClock(startTime, seconds, locale) {
    const when = new Date(startTime.getTime() + seconds * 1000)
    const format = locale.timeFormat(Locale.ShortFormat)
    const twelveHour = format.indexOf("a") >= 0 || format.indexOf("A") >= 0
    return when.toLocaleTimeString(locale, twelveHour ? "h:mm:ss AP" : "HH:mm:ss")
}
