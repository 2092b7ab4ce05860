.pragma library

// The map an item belongs to: its parent when that is a map, else none.
function mapOf(item) {
    const parent = item ? item.parent : null
    return parent && parent.fromCoordinate !== undefined && parent.viewRevision !== undefined ? parent : null
}

// Screen points of coordinates, relative to the item at (originX, originY).
function screenPoints(map, coordinates) {
    const points = []
    if (!map || !coordinates) {
        return points
    }
    for (let i = 0; i < coordinates.length; ++i) {
        points.push(map.fromCoordinate(coordinates[i], false))
    }
    return points
}

// A geodesic circle as a closed ring of coordinates, one every 5 degrees of bearing.
function circleRing(center, radius) {
    const ring = []
    if (!center || !center.isValid || !(radius > 0)) {
        return ring
    }
    for (let azimuth = 0; azimuth <= 360; azimuth += 5) {
        ring.push(center.atDistanceAndAzimuth(radius, azimuth))
    }
    return ring
}
