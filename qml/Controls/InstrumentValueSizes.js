.pragma library

// The grid's font size index (default, small, medium, large) picks the point
// size and the height ratio of its cells.
const _ratios = [1, 0.75, 1.25, 1.5]

function fontSizeIndex(instrumentValueData) {
    const grid = instrumentValueData ? instrumentValueData.factValueGrid : null
    const index = grid ? Number(grid.fontSize) : 0
    return index >= 0 && index < _ratios.length ? index : 0
}

function pointSize(screenTools, instrumentValueData) {
    const sizes = [screenTools.defaultFontPointSize, screenTools.smallFontPointSize,
                   screenTools.mediumFontPointSize, screenTools.largeFontPointSize]
    return sizes[fontSizeIndex(instrumentValueData)]
}

// The text height without the descent above and below, plus a pixel each side.
function tightHeight(screenTools, instrumentValueData) {
    const ratio = _ratios[fontSizeIndex(instrumentValueData)]
    return (screenTools.defaultFontPixelHeight - 2 * screenTools.defaultFontDescent) * ratio + 2
}
