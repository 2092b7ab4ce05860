// The project's own mutation driver: runs a fuzz target's entry function over its seeds and a
// bounded number of mutated inputs, from a fixed random seed, so that a run is the same on
// every machine and a failure can be replayed. It has no coverage feedback: libFuzzer (the
// OBK_FUZZ build) explores; this driver keeps every target exercised in the normal test run.

#include "FuzzSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

// The target linked with this driver defines this; run() hands it the whole input and ignores what
// it returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// Inputs never grow past this: the targets read whole inputs into memory.
constexpr qsizetype kMaxInputBytes = 1 << 20;

// Numbers that sit on the edges parsers convert at: sign, width and format limits.
constexpr std::array<int64_t, 14> kEdgeIntegers = {0,          1,          -1,         0x7f,
                                                    0x80,       0xff,       0x7fff,     0x8000,
                                                    0xffff,     0x7fffffff, 0x80000000, 0xffffffff,
                                                    INT64_MAX,  INT64_MIN};
// Texts for replaceNumberText(), several just past a limit: 2147483648 is one above the largest
// signed 32-bit value, -2147483649 one below the smallest, 4294967296 is 2^32, and 1e400 is too
// large for a double.
constexpr std::array<const char *, 14> kEdgeNumberTexts = {
    "0", "-1", "255", "65536", "2147483648", "-2147483649", "4294967296", "10000000", "1e20",
    "5.2e20", "-1e308", "1e400", "0.5", "99"};

// One generator, seeded once, feeds every choice here, so what a call produces depends on the
// calls before it: reaching the 500th mutated input again means making the 499 earlier ones first.
class Mutator
{
public:
    explicit Mutator(uint64_t seed) : _random(seed) {}

    // The input comes by value, so the corpus entry it was copied from stays as it was. One to
    // four steps are stacked on that copy.
    QByteArray mutate(QByteArray input, const std::vector<QByteArray> &corpus)
    {
        const int steps = 1 + below(4);
        for (int i = 0; i < steps; ++i) {
            step(input, corpus);
        }
        // Steps may overshoot the limit, a splice above all, so the cut comes once after the last
        // of them. Unmutated corpus entries do not pass through here.
        if (input.size() > kMaxInputBytes) {
            input.truncate(kMaxInputBytes);
        }
        return input;
    }

private:
    // Gives 0 to bound - 1, and 0 for a bound of zero or less without drawing a number. That 0 is
    // a valid index only if the caller has at least one element.
    int below(qsizetype bound) { return bound <= 0 ? 0 : int(_random() % uint64_t(bound)); }

    // Applies one randomly picked change in place. An empty input can only grow through the
    // insertion or the splice; the other cases leave it as it is.
    void step(QByteArray &input, const std::vector<QByteArray> &corpus)
    {
        const qsizetype size = input.size();
        switch (below(10)) {
        case 0: // one bit
            if (size > 0) {
                input[below(size)] ^= char(1 << below(8));
            }
            break;
        case 1: // one byte
            if (size > 0) {
                input[below(size)] = char(_random());
            }
            break;
        case 2: { // a few bytes in
            QByteArray extra(1 + below(8), Qt::Uninitialized);
            for (char &c : extra) {
                c = char(_random());
            }
            // The bound is size + 1 because inserting at offset size, after the last byte, is
            // allowed too.
            input.insert(below(size + 1), extra);
            break;
        }
        case 3: // a stretch out
            if (size > 0) {
                const int at = below(size);
                // The length is held to what is left after the start: with 100 bytes and a start
                // of 90, between 1 and 10 bytes go, never more than 64 in a longer input.
                input.remove(at, 1 + below(std::min<qsizetype>(size - at, 64)));
            }
            break;
        case 4: // a stretch repeated
            if (size > 0) {
                const int at = below(size);
                const QByteArray chunk = input.mid(at, 1 + below(std::min<qsizetype>(size - at, 256)));
                input.insert(below(size + 1), chunk.repeated(1 + below(4)));
            }
            break;
        case 5: { // an edge integer over 1, 2, 4 or 8 bytes, little-endian
            const int width = 1 << below(4);
            if (size >= width) {
                const int64_t value = kEdgeIntegers[size_t(below(kEdgeIntegers.size()))];
                // Copies the low bytes of the value, so its width changes its meaning: 0x7fff over
                // 2 bytes writes ff 7f, over 1 byte just ff. The offset leaves room for the whole
                // width: 10 bytes and width 4 allow offsets 0 to 6.
                std::memcpy(input.data() + below(size - width + 1), &value, size_t(width));
            }
            break;
        }
        case 6: // a number in text replaced by an edge one
            replaceNumberText(input);
            break;
        case 7: // cut short
            if (size > 0) {
                // The new length is 0 to size - 1, so at least one byte goes and the result may be
                // empty.
                input.truncate(below(size));
            }
            break;
        case 8: { // spliced with another input
            // Needs a corpus with at least one entry, as below(0) would still give index 0; main()
            // sees to that before the first mutation.
            const QByteArray &other = corpus[size_t(below(qsizetype(corpus.size())))];
            input = input.left(below(size + 1)) + other.mid(below(other.size() + 1));
            break;
        }
        default: // two stretches swapped in place
            if (size > 8) {
                // At most half the input and at most 32 bytes, so both stretches fit. They may
                // overlap, and then the second replacement wins: "abcdefghi" with length 4, a = 0
                // and b = 2 becomes "cdabcdghi". The size stays the same.
                const int length = 1 + below(std::min<qsizetype>(size / 2, 32));
                const int a = below(size - length + 1);
                const int b = below(size - length + 1);
                const QByteArray first = input.mid(a, length);
                input.replace(a, length, input.mid(b, length));
                input.replace(b, length, first);
            }
            break;
        }
    }

    // Searches forward from a random offset, so it may start inside a number: hitting the 2 of
    // "1200" and picking "99" gives "199". With no digit from there to the end, the input stays
    // unchanged.
    void replaceNumberText(QByteArray &input)
    {
        const qsizetype size = input.size();
        if (size == 0) {
            return;
        }
        qsizetype at = below(size);
        // The cast matters: isdigit() is undefined for negative values, which a plain char above
        // 0x7f can be.
        while (at < size && !std::isdigit(uchar(input[at]))) {
            ++at;
        }
        if (at == size) {
            return;
        }
        qsizetype end = at;
        // Dots belong to the number, so 47.37 is replaced whole. A sign or exponent is not, so
        // "-12" can turn into "--1".
        while (end < size && (std::isdigit(uchar(input[end])) || input[end] == '.')) {
            ++end;
        }
        input.replace(at, end - at, kEdgeNumberTexts[size_t(below(kEdgeNumberTexts.size()))]);
    }

    std::mt19937_64 _random;
};

// Bounds an input may not pass, as libFuzzer's -timeout and -rss_limit_mb set them: an input that
// takes minutes or gigabytes is a finding even when nothing crashes.
unsigned gTimeoutSeconds = 60;
long gRssLimitMb = 2048;

// Runs inside a signal handler, where stdio is not allowed because the signal may have interrupted
// it; write() and abort() are.
void timedOut(int)
{
    static const char message[] = "fuzz driver: an input ran past the time limit\n";
    (void) !write(STDERR_FILENO, message, sizeof message - 1);
    std::abort();
}

void run(const QByteArray &input)
{
    // Armed afresh for each input and cancelled after it, so the limit applies to one input and
    // not to the whole run. A value of 0 sets no alarm.
    alarm(gTimeoutSeconds);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    alarm(0);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux and is a peak that never falls, so it includes the corpus
    // and all earlier inputs. The check comes after the input has returned and stops at the first
    // one that lifts the peak past the limit.
    if (gRssLimitMb > 0 && usage.ru_maxrss / 1024 > gRssLimitMb) {
        std::fprintf(stderr, "fuzz driver: the process's peak memory reached %ld MB (limit %ld MB)\n",
                     long(usage.ru_maxrss / 1024), gRssLimitMb);
        std::abort();
    }
}

void addPath(const QString &path, std::vector<QByteArray> &corpus)
{
    QStringList files;
    if (QFileInfo(path).isDir()) {
        // Sorted by name and not recursive. The order matters because main() picks corpus entries
        // by index, so another order would give other mutated inputs from the same seed.
        for (const QFileInfo &info : QDir(path).entryInfoList(QDir::Files, QDir::Name)) {
            files.append(info.filePath());
        }
    } else {
        files.append(path);
    }
    for (const QString &name : std::as_const(files)) {
        QFile file(name);
        // Files that cannot be opened or are larger than kMaxInputBytes are skipped without a
        // message.
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxInputBytes) {
            corpus.push_back(file.readAll());
        }
    }
}

bool writeSeeds(const QString &folder, const std::vector<QByteArray> &seeds)
{
    if (!QDir().mkpath(folder)) {
        return false;
    }
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Zero-padded to three digits so that name order is seed order: seed-002 sorts before
        // seed-010 when addPath() reads the folder back.
        QFile file(QDir(folder).filePath(QStringLiteral("seed-%1").arg(i, 3, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(seeds[i]) != seeds[i].size()) {
            return false;
        }
    }
    return true;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: <target> [--iterations N] [--seed S] [--keep FILE] [--write-seeds FOLDER]\n"
                 "                [--timeout SECONDS] [--rss-limit-mb MB] [INPUT...]\n"
                 "  runs the target's seeds and the INPUT files or folders once, then N mutated inputs\n"
                 "  (default 1000) from random seed S (default 1); --keep writes each input to FILE before\n"
                 "  it runs, so the one that fails is there afterwards; --write-seeds writes the seeds and exits.\n"
                 "  An input that runs longer than the time-out (default 60 s) or lifts the process's peak\n"
                 "  memory past the limit (default 2048 MB; 0: none) fails the run.\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    long long iterations = 1000;
    unsigned long long randomSeed = 1;
    QString keep;
    QString seedFolder;
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches none of the value branches and falls
        // through to the "--" test, which prints the usage text like an unknown option does.
        const bool hasValue = i + 1 < argc;
        if (arg == "--iterations" && hasValue) {
            iterations = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg == "--seed" && hasValue) {
            randomSeed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--keep" && hasValue) {
            keep = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--write-seeds" && hasValue) {
            seedFolder = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--timeout" && hasValue) {
            gTimeoutSeconds = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--rss-limit-mb" && hasValue) {
            gRssLimitMb = std::strtol(argv[++i], nullptr, 10);
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            inputs.append(QString::fromLocal8Bit(argv[i]));
        }
    }

    std::signal(SIGALRM, timedOut);
    // Must come before seeds(), since a target may build its seeds in the temporary folder that is
    // created here.
    OBKFuzz::initialise(&argc, &argv);
    std::vector<QByteArray> corpus = OBKFuzz::seeds();
    // Leaves before the INPUT arguments are read, so only the target's own seeds are written.
    if (!seedFolder.isEmpty()) {
        return writeSeeds(seedFolder, corpus) ? 0 : 1;
    }
    for (const QString &input : std::as_const(inputs)) {
        addPath(input, corpus);
    }
    // An empty corpus would make the modulo in the mutation loop divide by zero and leave the
    // splice nothing to pick; one empty input prevents both.
    if (corpus.empty()) {
        corpus.push_back({});
    }

    QFile kept(keep);
    const auto runKept = [&](const QByteArray &input) {
        if (!keep.isEmpty()) {
            // Rewritten for each input and closed before the target runs, so nothing is left in a
            // buffer that an abort would lose.
            kept.open(QIODevice::WriteOnly | QIODevice::Truncate);
            kept.write(input);
            kept.close();
        }
        run(input);
    };

    for (const QByteArray &input : corpus) {
        runKept(input);
    }
    Mutator mutator(randomSeed);
    // A second generator with a different seed: seeded alike, it would give the same numbers as
    // the mutator's, tying the choice of the entry to the choice of the change.
    std::mt19937_64 pick(randomSeed ^ 0x9e3779b97f4a7c15ULL);
    for (long long i = 0; i < iterations; ++i) {
        // Mutated inputs are not added to the corpus, so each one is one to four steps away from a
        // starting input.
        runKept(mutator.mutate(corpus[pick() % corpus.size()], corpus));
    }
    std::printf("%zu seeds and %lld mutated inputs run (random seed %llu)\n", corpus.size(), iterations, randomSeed);
    return 0;
}
