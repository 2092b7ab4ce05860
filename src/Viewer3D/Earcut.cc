/*
 * Triangulates a polygon with holes by ear clipping and returns indices into its points, three per
 * triangle. Each ring becomes a circular doubly linked list of nodes; holes are joined to the
 * outer ring by bridges, so that one ring is left to clip. earcutLinked() then cuts off corners
 * that contain no other point, and when it gets stuck it falls back on cleaning the ring, curing
 * small crossings and at last splitting it in two. Large inputs also thread the nodes on a second
 * list sorted by z-order, which narrows the search for points inside an ear.
 */
#include "Earcut.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

OBK_LOGGING_CATEGORY(EarcutLog, "Viewer3d.Earcut")

namespace Viewer3DEarcut {

// Above this many points the ear test looks only at nearby points, found through a z-order index.
constexpr int kHashingThreshold = 80;

// A polygon corner on two lists: prev and next follow the ring, prevZ and nextZ the z-order and
// stay null until indexCurve() runs. Several nodes can share one index i, because bridges and
// splits copy corners.
struct Node
{
    double x = 0;
    double y = 0;
    Node *prev = nullptr;
    Node *next = nullptr;
    int32_t z = 0;
    uint32_t i : 31;
    // Set for a hole of a single point, which filterPoints() would otherwise remove as a duplicate
    // of its own neighbour.
    uint32_t steiner : 1;
    Node *prevZ = nullptr;
    Node *nextZ = nullptr;

    Node(uint32_t index, double px, double py)
        : x(px)
        , y(py)
        , i(index)
        , steiner(0)
    {
    }
};

// Nodes come from fixed-size blocks and are released together when the run ends. A block never
// grows past its reserved size, so node addresses stay put.
class NodePool
{
public:
    explicit NodePool(size_t blockSize)
        : _blockSize(blockSize)
    {
    }

    Node *make(uint32_t i, double x, double y)
    {
        if (_blocks.empty() || _blocks.back().size() == _blockSize) {
            // When the outer vector grows, the blocks are moved with their buffers, so pointers to
            // nodes already handed out stay valid.
            _blocks.emplace_back();
            _blocks.back().reserve(_blockSize);
        }
        return &_blocks.back().emplace_back(i, x, y);
    }

private:
    size_t _blockSize;
    std::vector<std::vector<Node>> _blocks;
};

// Holds the state of one triangulation. An object serves a single run(), since _vertices and
// _indices are not reset, and the polygon is kept by reference and has to outlive it.
class Earcut
{
public:
    explicit Earcut(const QList<QList<QVector2D>> &polygon);
    QList<quint32> run();

private:
    const QList<QList<QVector2D>> &_polygon;
    QList<quint32> _indices;
    // Points of the rings linked so far, which is the index of the next ring's first point.
    uint32_t _vertices = 0;
    bool _hashing = false;
    double _minX = 0;
    double _minY = 0;
    double _invSize = 0;
    std::unique_ptr<NodePool> _pool;

    Node *linkedList(const QList<QVector2D> &ring, bool clockwise);
    Node *filterPoints(Node *start, Node *end = nullptr);
    void earcutLinked(Node *ear, int pass = 0);
    bool isEar(Node *ear);
    bool isEarHashed(Node *ear);
    Node *cureLocalIntersections(Node *start);
    void splitEarcut(Node *start);
    Node *eliminateHoles(Node *outer);
    Node *eliminateHole(Node *hole, Node *outer);
    Node *findHoleBridge(Node *hole, Node *outer);
    void indexCurve(Node *start);
    Node *sortLinked(Node *list);
    int32_t zOrder(double x, double y) const;
    Node *splitPolygon(Node *a, Node *b);
    Node *insertNode(uint32_t i, const QVector2D &point, Node *last);
    static void removeNode(Node *p);
    static Node *getLeftmost(Node *start);
    static bool pointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                                double py);
    static bool isValidDiagonal(Node *a, Node *b);
    static double area(const Node *p, const Node *q, const Node *r);
    static bool equals(const Node *p1, const Node *p2) { return p1->x == p2->x && p1->y == p2->y; }
    static bool intersects(const Node *p1, const Node *q1, const Node *p2, const Node *q2);
    static bool onSegment(const Node *p, const Node *q, const Node *r);
    static int sign(double value) { return (0.0 < value) - (value < 0.0); }
    static bool intersectsPolygon(const Node *a, const Node *b);
    static bool locallyInside(const Node *a, const Node *b);
    static bool middleInside(const Node *a, const Node *b);
    static bool sectorContainsSector(const Node *m, const Node *p);
};

Earcut::Earcut(const QList<QList<QVector2D>> &polygon)
    : _polygon(polygon)
{
}

QList<quint32> Earcut::run()
{
    if (_polygon.isEmpty()) {
        return {};
    }
    int threshold = kHashingThreshold;
    qsizetype len = 0;
    // Stops once the threshold falls below zero: rings of 60 and 30 points leave -10 and turn
    // hashing on, while exactly 80 points leave 0 and do not. len may therefore miss later rings,
    // which is harmless as it only sizes the first allocations.
    for (qsizetype i = 0; threshold >= 0 && i < _polygon.size(); ++i) {
        threshold -= int(_polygon[i].size());
        len += _polygon[i].size();
    }
    _pool = std::make_unique<NodePool>(std::max<size_t>(256, size_t(len * 3 / 2)));
    _indices.reserve(len + _polygon[0].size());

    Node *outer = linkedList(_polygon[0], true);
    // One or two nodes have the same neighbour on both sides and enclose no area.
    if (!outer || outer->prev == outer->next) {
        return {};
    }
    if (_polygon.size() > 1) {
        outer = eliminateHoles(outer);
    }

    _hashing = threshold < 0;
    if (_hashing) {
        Node *p = outer->next;
        _minX = outer->x;
        _minY = outer->y;
        double maxX = outer->x;
        double maxY = outer->y;
        do {
            _minX = std::min(_minX, p->x);
            _minY = std::min(_minY, p->y);
            maxX = std::max(maxX, p->x);
            maxY = std::max(maxY, p->y);
            p = p->next;
        } while (p != outer);
        // The longer side is scaled to 32767, so both cell coordinates fit 15 bits: with a side of
        // 100, an offset of 50 becomes cell 16383. A side of zero keeps the scale at 0 instead of
        // dividing by it.
        _invSize = std::max(maxX - _minX, maxY - _minY);
        _invSize = _invSize != 0.0 ? 32767.0 / _invSize : 0.0;
    }

    earcutLinked(outer);
    // Frees the nodes, so no node pointer may be used from here on; the result holds plain
    // indices.
    _pool.reset();
    return _indices;
}

Node *Earcut::linkedList(const QList<QVector2D> &ring, bool clockwise)
{
    const qsizetype n = ring.size();
    double sum = 0;
    // j trails i by one and starts at the last point, so the closing edge is summed too. The sum
    // is twice the signed area: the unit square (0,0), (1,0), (1,1), (0,1) gives 2, positive for
    // counter-clockwise with y up.
    for (qsizetype i = 0, j = n > 0 ? n - 1 : 0; i < n; j = i++) {
        const QVector2D &p1 = ring[i];
        const QVector2D &p2 = ring[j];
        sum += (double(p2.x()) - double(p1.x())) * (double(p1.y()) + double(p2.y()));
    }

    Node *last = nullptr;
    // Outer ring and holes are linked in opposite directions whatever order the input has, because
    // the sign tests on area() rely on it. The reversed walk still gives each point its index in
    // the input.
    if (clockwise == (sum > 0)) {
        for (qsizetype i = 0; i < n; ++i) {
            last = insertNode(_vertices + uint32_t(i), ring[i], last);
        }
    } else {
        for (qsizetype i = n - 1; i >= 0; --i) {
            last = insertNode(_vertices + uint32_t(i), ring[i], last);
        }
    }
    // A ring that repeats its first point at the end loses the copy. The removed node keeps its
    // own links, so stepping on from it works.
    if (last && equals(last, last->next)) {
        removeNode(last);
        last = last->next;
    }
    // Counts dropped points as well, which keeps the indices of later rings in line with the
    // input.
    _vertices += uint32_t(n);
    return last;
}

// Drops points that equal their successor or lie on a straight line with their neighbours, such as
// (1,0) between (0,0) and (2,0). After a removal it steps back, because the previous point may now
// be redundant too, and moves end there, as the old end may be the node just removed. Returns a
// node that is still in the ring.
Node *Earcut::filterPoints(Node *start, Node *end)
{
    if (!end) {
        end = start;
    }
    Node *p = start;
    bool again;
    do {
        again = false;
        if (!p->steiner && (equals(p, p->next) || area(p->prev, p, p->next) == 0)) {
            removeNode(p);
            p = end = p->prev;
            if (p == p->next) {
                break;
            }
            again = true;
        } else {
            p = p->next;
        }
    } while (again || p != end);
    return end;
}

void Earcut::earcutLinked(Node *ear, int pass)
{
    // The passes 0 -> 1 -> 2 are tail calls, run as a loop.
    while (ear) {
        // One index serves all three passes, since removeNode() also unlinks from the z-order
        // list. The halves made by splitEarcut() enter at pass 0 and get their own.
        if (pass == 0 && _hashing) {
            indexCurve(ear);
        }
        Node *stop = ear;
        bool retry = false;
        while (ear->prev != ear->next) {
            Node *prev = ear->prev;
            Node *next = ear->next;
            if (_hashing ? isEarHashed(ear) : isEar(ear)) {
                _indices.append(prev->i);
                _indices.append(ear->i);
                _indices.append(next->i);
                removeNode(ear);
                // Going on after the next corner rather than at it spreads the cuts around the
                // ring, which gives fewer thin triangles. The lap starts afresh, as the cut may
                // have made new ears.
                ear = next->next;
                stop = next->next;
                continue;
            }
            ear = next;
            // A full lap without an ear. Each pass tries a stronger remedy, and the last one hands
            // the ring to splitEarcut() and ends here.
            if (ear == stop) {
                if (pass == 0) {
                    ear = filterPoints(ear);
                    pass = 1;
                    retry = true;
                } else if (pass == 1) {
                    ear = cureLocalIntersections(filterPoints(ear));
                    pass = 2;
                    retry = true;
                } else {
                    splitEarcut(ear);
                }
                break;
            }
        }
        if (!retry) {
            return;
        }
    }
}

// A corner is an ear if it is convex, which is a negative area() here, and no reflex or straight
// corner lies in its triangle. Convex corners need no test: if the ring reaches into the triangle,
// a reflex one is inside as well.
bool Earcut::isEar(Node *ear)
{
    const Node *a = ear->prev;
    const Node *b = ear;
    const Node *c = ear->next;
    if (area(a, b, c) >= 0) {
        return false;
    }
    Node *p = ear->next->next;
    while (p != ear->prev) {
        if (pointInTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) && area(p->prev, p, p->next) >= 0) {
            return false;
        }
        p = p->next;
    }
    return true;
}

bool Earcut::isEarHashed(Node *ear)
{
    const Node *a = ear->prev;
    const Node *b = ear;
    const Node *c = ear->next;
    if (area(a, b, c) >= 0) {
        return false;
    }
    const double minTX = std::min({a->x, b->x, c->x});
    const double minTY = std::min({a->y, b->y, c->y});
    const double maxTX = std::max({a->x, b->x, c->x});
    const double maxTY = std::max({a->y, b->y, c->y});
    // Interleaving bits keeps order in both coordinates, so a point within the triangle's bounding
    // box has a z between those of the box's two corners. The scans go outwards from the ear and
    // stop at these limits; points with a fitting z outside the box are sorted out by
    // pointInTriangle().
    const int32_t minZ = zOrder(minTX, minTY);
    const int32_t maxZ = zOrder(maxTX, maxTY);

    for (Node *p = ear->nextZ; p && p->z <= maxZ; p = p->nextZ) {
        if (p != a && p != c && pointInTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) &&
            area(p->prev, p, p->next) >= 0) {
            return false;
        }
    }
    for (Node *p = ear->prevZ; p && p->z >= minZ; p = p->prevZ) {
        if (p != a && p != c && pointInTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) &&
            area(p->prev, p, p->next) >= 0) {
            return false;
        }
    }
    return true;
}

// Where the edge into p crosses the edge after p->next, emits the triangle a, p, b and drops p and
// its successor, which removes the crossing. The walk restarts at b, because the former start may
// be one of the dropped nodes.
Node *Earcut::cureLocalIntersections(Node *start)
{
    Node *p = start;
    do {
        Node *a = p->prev;
        Node *b = p->next->next;
        if (!equals(a, b) && intersects(a, p, p->next, b) && locallyInside(a, b) && locallyInside(b, a)) {
            _indices.append(a->i);
            _indices.append(p->i);
            _indices.append(b->i);
            removeNode(p);
            removeNode(p->next);
            p = start = b;
        }
        p = p->next;
    } while (p != start);
    return filterPoints(p);
}

// Cuts the ring along the first valid diagonal and triangulates both halves from pass 0. If there
// is none, it emits nothing and the rest of the ring stays uncovered.
void Earcut::splitEarcut(Node *start)
{
    Node *a = start;
    do {
        Node *b = a->next->next;
        while (b != a->prev) {
            // Bridges leave two nodes with the same index, and a diagonal between those would join
            // a point to itself.
            if (a->i != b->i && isValidDiagonal(a, b)) {
                Node *c = splitPolygon(a, b);
                a = filterPoints(a, a->next);
                c = filterPoints(c, c->next);
                earcutLinked(a);
                earcutLinked(c);
                return;
            }
            b = b->next;
        }
        a = a->next;
    } while (a != start);
}

Node *Earcut::eliminateHoles(Node *outer)
{
    std::vector<Node *> queue;
    for (qsizetype i = 1; i < _polygon.size(); ++i) {
        Node *list = linkedList(_polygon[i], false);
        if (!list) {
            continue;
        }
        if (list == list->next) {
            list->steiner = 1;
        }
        queue.push_back(getLeftmost(list));
    }
    // From left to right, because a bridge is sought to the left of a hole: holes further left are
    // then already part of the outer ring and can be bridged to.
    std::sort(queue.begin(), queue.end(), [](const Node *a, const Node *b) { return a->x < b->x; });
    for (Node *hole : queue) {
        outer = eliminateHole(hole, outer);
    }
    return outer;
}

Node *Earcut::eliminateHole(Node *hole, Node *outer)
{
    Node *bridge = findHoleBridge(hole, outer);
    // Without a bridge the hole is left out and the area is triangulated as if it were filled.
    if (!bridge) {
        return outer;
    }
    Node *bridgeReverse = splitPolygon(bridge, hole);
    filterPoints(bridgeReverse, bridgeReverse->next);
    return filterPoints(bridge, bridge->next);
}

// Finds the ring point to join to a hole's leftmost point. A ray to the left picks the nearest
// edge it hits, and that edge's left end is the first candidate; another corner replaces it if it
// stands in the way.
Node *Earcut::findHoleBridge(Node *hole, Node *outer)
{
    Node *p = outer;
    const double hx = hole->x;
    const double hy = hole->y;
    double qx = -std::numeric_limits<double>::infinity();
    Node *m = nullptr;

    do {
        // Only edges that run down in y count, as those have the interior on their right, where
        // the hole is. For an edge from (2,10) to (0,0) and hy = 5, x is 2 + (-5)(-2)/(-10) = 1.
        if (hy <= p->y && hy >= p->next->y && p->next->y != p->y) {
            const double x = p->x + (hy - p->y) * (p->next->x - p->x) / (p->next->y - p->y);
            if (x <= hx && x > qx) {
                qx = x;
                m = p->x < p->next->x ? p : p->next;
                if (x == hx) {
                    return m;
                }
            }
        }
        p = p->next;
    } while (p != outer);

    if (!m) {
        return nullptr;
    }

    // Corners inside the triangle of hole point, hit point and m could block the bridge. Among
    // them the one at the smallest angle to the ray wins, and on equal angles the one further
    // right. The end of the lap is fixed beforehand, because m changes on the way.
    const Node *stop = m;
    const double mx = m->x;
    const double my = m->y;
    double tanMin = std::numeric_limits<double>::infinity();
    p = m;
    do {
        if (hx >= p->x && p->x >= mx && hx != p->x &&
            pointInTriangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, p->x, p->y)) {
            const double tanCur = std::abs(hy - p->y) / (hx - p->x);
            if (locallyInside(p, hole) &&
                (tanCur < tanMin || (tanCur == tanMin && (p->x > m->x || sectorContainsSector(m, p))))) {
                m = p;
                tanMin = tanCur;
            }
        }
        p = p->next;
    } while (p != stop);
    return m;
}

void Earcut::indexCurve(Node *start)
{
    Node *p = start;
    do {
        // 0 doubles as "not computed yet"; a node whose z really is 0 is just computed again.
        if (p->z == 0) {
            p->z = zOrder(p->x, p->y);
        }
        p->prevZ = p->prev;
        p->nextZ = p->next;
        p = p->next;
    } while (p != start);

    // The copied list is circular, and sortLinked() needs one that ends in null.
    p->prevZ->nextZ = nullptr;
    p->prevZ = nullptr;
    sortLinked(p);
}

// Merge sort by z on the list itself, with runs of 1, 2, 4 and so on until a round needs a single
// merge: 5 nodes take rounds of 3, 2 and 1 merges. The list must not be empty, as tail is used
// after each round.
Node *Earcut::sortLinked(Node *list)
{
    int numMerges;
    int inSize = 1;
    do {
        Node *p = list;
        list = nullptr;
        Node *tail = nullptr;
        numMerges = 0;
        while (p) {
            ++numMerges;
            Node *q = p;
            int pSize = 0;
            for (int i = 0; i < inSize && q; ++i) {
                ++pSize;
                q = q->nextZ;
            }
            int qSize = inSize;
            while (pSize > 0 || (qSize > 0 && q)) {
                Node *e;
                if (pSize == 0) {
                    e = q;
                    q = q->nextZ;
                    --qSize;
                } else if (qSize == 0 || !q) {
                    e = p;
                    p = p->nextZ;
                    --pSize;
                } else if (p->z <= q->z) {
                    e = p;
                    p = p->nextZ;
                    --pSize;
                } else {
                    e = q;
                    q = q->nextZ;
                    --qSize;
                }
                if (tail) {
                    tail->nextZ = e;
                } else {
                    list = e;
                }
                e->prevZ = tail;
                tail = e;
            }
            p = q;
        }
        tail->nextZ = nullptr;
        inSize *= 2;
    } while (numMerges > 1);
    return list;
}

// Interleaves the bits of the two cell coordinates, x in the even places and y in the odd ones, so
// that near points tend to get near values. Cell (3,1) gives 5 | 2 = 7. With 15 bits each the
// result stays within 30 bits and is not negative.
int32_t Earcut::zOrder(double x, double y) const
{
    auto spread = [](int32_t value) {
        uint32_t v = uint32_t(value);
        v = (v | (v << 8)) & 0x00FF00FF;
        v = (v | (v << 4)) & 0x0F0F0F0F;
        v = (v | (v << 2)) & 0x33333333;
        v = (v | (v << 1)) & 0x55555555;
        return v;
    };
    const uint32_t X = spread(int32_t((x - _minX) * _invSize));
    const uint32_t Y = spread(int32_t((y - _minY) * _invSize));
    return int32_t(X | (Y << 1));
}

Node *Earcut::getLeftmost(Node *start)
{
    Node *p = start;
    Node *leftmost = start;
    do {
        if (p->x < leftmost->x || (p->x == leftmost->x && p->y < leftmost->y)) {
            leftmost = p;
        }
        p = p->next;
    } while (p != start);
    return leftmost;
}

// Points on the border count as inside. The corners have to come in the ring's winding, the one
// with a negative area(); findHoleBridge() swaps two of its corners for that reason.
bool Earcut::pointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
{
    return (cx - px) * (ay - py) >= (ax - px) * (cy - py) && (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
           (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

bool Earcut::isValidDiagonal(Node *a, Node *b)
{
    // The diagonal must not follow an edge or cross one, and must run inside at both ends and at
    // its middle. The area test refuses a cut that is flat at both ends. Two reflex corners in the
    // same place are accepted too, with a diagonal of no length.
    return a->next->i != b->i && a->prev->i != b->i && !intersectsPolygon(a, b) &&
           ((locallyInside(a, b) && locallyInside(b, a) && middleInside(a, b) &&
             (area(a->prev, a, b->prev) != 0.0 || area(a, b->prev, b) != 0.0)) ||
            (equals(a, b) && area(a->prev, a, a->next) > 0 && area(b->prev, b, b->next) > 0));
}

// Twice the signed area, negative for a convex corner of the ring: (0,0), (1,0), (1,1) gives -1.
// Zero means the three points are on one line.
double Earcut::area(const Node *p, const Node *q, const Node *r)
{
    return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
}

bool Earcut::intersects(const Node *p1, const Node *q1, const Node *p2, const Node *q2)
{
    const int o1 = sign(area(p1, q1, p2));
    const int o2 = sign(area(p1, q1, q2));
    const int o3 = sign(area(p2, q2, p1));
    const int o4 = sign(area(p2, q2, q1));
    // The ends of each segment lie on different sides of the other. The checks that follow catch
    // segments that only touch or overlap on one line.
    if (o1 != o2 && o3 != o4) {
        return true;
    }
    if (o1 == 0 && onSegment(p1, p2, q1)) {
        return true;
    }
    if (o2 == 0 && onSegment(p1, q2, q1)) {
        return true;
    }
    if (o3 == 0 && onSegment(p2, p1, q2)) {
        return true;
    }
    if (o4 == 0 && onSegment(p2, q1, q2)) {
        return true;
    }
    return false;
}

// Tests only the bounding box of p and r, so it holds just for points already known to be on one
// line.
bool Earcut::onSegment(const Node *p, const Node *q, const Node *r)
{
    return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) && q->y <= std::max(p->y, r->y) &&
           q->y >= std::min(p->y, r->y);
}

bool Earcut::intersectsPolygon(const Node *a, const Node *b)
{
    const Node *p = a;
    do {
        // Edges at either end are skipped by index and not by node, so that copies made by bridges
        // are skipped with them.
        if (p->i != a->i && p->next->i != a->i && p->i != b->i && p->next->i != b->i &&
            intersects(p, p->next, a, b)) {
            return true;
        }
        p = p->next;
    } while (p != a);
    return false;
}

bool Earcut::locallyInside(const Node *a, const Node *b)
{
    // At a convex corner the line to b has to lie between both edges; at a reflex one it is enough
    // to be clear of either.
    return area(a->prev, a, a->next) < 0 ? area(a, b, a->next) >= 0 && area(a, a->prev, b) >= 0
                                         : area(a, b, a->prev) < 0 || area(a, a->next, b) < 0;
}

// Counts ring edges to the right of the midpoint between a and b; an odd count means inside.
// Comparing with > on both ends makes a corner at that height count once where the ring passes
// through it.
bool Earcut::middleInside(const Node *a, const Node *b)
{
    const Node *p = a;
    bool inside = false;
    const double px = (a->x + b->x) / 2;
    const double py = (a->y + b->y) / 2;
    do {
        if (((p->y > py) != (p->next->y > py)) && p->next->y != p->y &&
            (px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x)) {
            inside = !inside;
        }
        p = p->next;
    } while (p != a);
    return inside;
}

bool Earcut::sectorContainsSector(const Node *m, const Node *p)
{
    return area(m->prev, m, p->prev) < 0 && area(p->next, m, m->next) < 0;
}

// Links a to b and joins copies of both the other way round. Within one ring this makes two: 0 1 2
// 3 cut from 0 to 2 gives 0 2 3 and 0 1 2. With a and b in separate rings it merges them, which is
// how holes are bridged. The returned copy of b is the way into the second ring.
Node *Earcut::splitPolygon(Node *a, Node *b)
{
    Node *a2 = _pool->make(a->i, a->x, a->y);
    Node *b2 = _pool->make(b->i, b->x, b->y);
    Node *an = a->next;
    Node *bp = b->prev;

    a->next = b;
    b->prev = a;
    a2->next = an;
    an->prev = a2;
    b2->next = a2;
    a2->prev = b2;
    bp->next = b2;
    b2->prev = bp;
    return b2;
}

Node *Earcut::insertNode(uint32_t i, const QVector2D &point, Node *last)
{
    Node *p = _pool->make(i, double(point.x()), double(point.y()));
    if (!last) {
        p->prev = p;
        p->next = p;
    } else {
        p->next = last->next;
        p->prev = last;
        last->next->prev = p;
        last->next = p;
    }
    return p;
}

// The removed node's own links are left as they were, and callers go on from them, as
// earcutLinked() and filterPoints() do.
void Earcut::removeNode(Node *p)
{
    p->next->prev = p->prev;
    p->prev->next = p->next;
    if (p->prevZ) {
        p->prevZ->nextZ = p->nextZ;
    }
    if (p->nextZ) {
        p->nextZ->prevZ = p->prevZ;
    }
}

} // namespace Viewer3DEarcut

// The first ring is the outline and the others are holes. An empty polygon, or an outline with
// fewer than three distinct points, gives an empty list.
QList<quint32> earcut(const QList<QList<QVector2D>> &polygon)
{
    return Viewer3DEarcut::Earcut(polygon).run();
}
