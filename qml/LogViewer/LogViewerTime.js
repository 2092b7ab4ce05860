.pragma library

// Elapsed seconds as h:mm:ss, m:ss or "12s", with the given decimals on the seconds.
function elapsed(seconds, decimals) {
    const negative = seconds < 0
    let rest = Math.abs(seconds)
    const hours = Math.floor(rest / 3600)
    rest -= hours * 3600
    const minutes = Math.floor(rest / 60)
    rest -= minutes * 60
    let secs = rest.toFixed(decimals)
    const sign = negative ? "-" : ""
    if (hours > 0 || minutes > 0) {
        if (rest < 10) {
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

function validStartTime(startTime) {
    return !!startTime && !isNaN(startTime.getTime()) && startTime.getTime() > 0
}

// The local clock time of the log's start plus elapsed seconds.
function localClock(startTime, seconds, locale) {
    const when = new Date(startTime.getTime() + seconds * 1000)
    const format = locale.timeFormat(Locale.ShortFormat)
    const twelveHour = format.indexOf("a") >= 0 || format.indexOf("A") >= 0
    return when.toLocaleTimeString(locale, twelveHour ? "h:mm:ss AP" : "HH:mm:ss")
}
