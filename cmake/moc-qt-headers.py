#!/usr/bin/env python3
"""Writes a copy of Qt's header tree that holds only what moc learns from it.

moc reads every header a file includes: it learns macros from them, which classes are QObjects or
gadgets, declared metatypes and interfaces, and the extra includes Qt's headers ask for
(Q_MOC_INCLUDE). Reading Qt's headers cost about 0.7 CPU seconds of every moc run, most of it.
The copy keeps every preprocessor line as it is (so conditions, macros and the include graph
stay the same), every line that names a class, struct, namespace, enum, template or one of moc's
keywords, and of all other code only the braces and semicolons, so that the classes keep their
extent. moc reads the copy instead of Qt's folders.

usage: moc-qt-headers.py QT_HEADERS_DIR OUTPUT_DIR
"""
import os
import re
import sys

WORDS = {'class', 'struct', 'union', 'namespace', 'enum', 'template', 'Q_OBJECT', 'Q_GADGET',
         'Q_GADGET_EXPORT', 'Q_NAMESPACE', 'Q_NAMESPACE_EXPORT', 'Q_DECLARE_METATYPE',
         'Q_DECLARE_INTERFACE', 'Q_MOC_INCLUDE', 'Q_PLUGIN_METADATA'}
DEFINE = re.compile(r'^\s*#\s*define\s+(\w+)(.*)$', re.M)
IDENT = re.compile(r'[A-Za-z_]\w*')
# Comments, and literals that may hold comment starts, braces or quotes.
LEXEME = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def strip_comments(text):
    def repl(m):
        s = m.group(0)
        if s.startswith('//'):
            return ''
        if s.startswith('/*'):
            return '\n' * s.count('\n') or ' '
        return s
    return LEXEME.sub(repl, text)


def prepare(text):
    return strip_comments(text).replace('\\\n', ' ')


def keep_words(texts):
    """moc's words, and every macro whose expansion holds one of them or a brace."""
    bodies = {}
    for text in texts:
        for name, body in DEFINE.findall(text):
            bodies.setdefault(name, []).append(body)
    words = set(WORDS)
    changed = True
    while changed:
        changed = False
        for name, found in bodies.items():
            if name in words:
                continue
            for body in found:
                if '{' in body or '}' in body or any(w in words for w in IDENT.findall(body)):
                    words.add(name)
                    changed = True
                    break
    return words


def paren_depth(line):
    code = LEXEME.sub('""', line)
    return code.count('(') - code.count(')')


def skeleton(text, words):
    out = []
    depth = 0
    for line in text.split('\n'):
        stripped = line.strip()
        if not stripped:
            continue
        # A kept macro use or declaration goes on until its parentheses close.
        if depth > 0 and not stripped.startswith('#'):
            out.append(stripped)
            depth = max(0, depth + paren_depth(stripped))
            continue
        if stripped.startswith('#'):
            out.append(stripped)
            continue
        if any(w in words for w in IDENT.findall(stripped)):
            out.append(stripped)
            depth = max(0, paren_depth(stripped))
            continue
        code = LEXEME.sub('""', stripped)
        marks = ''.join(c for c in code if c in '{};')
        if marks:
            out.append(marks)
    return '\n'.join(out) + '\n'


def main():
    src, dst = sys.argv[1:3]
    texts = {}
    for root, _dirs, files in os.walk(src):
        for name in files:
            path = os.path.join(root, name)
            if os.path.islink(path) and not os.path.exists(path):
                continue
            with open(path, encoding='utf-8', errors='surrogateescape') as f:
                texts[path] = prepare(f.read())
    words = keep_words(texts.values())
    for path, text in texts.items():
        target = os.path.join(dst, os.path.relpath(os.path.dirname(path), src))
        os.makedirs(target, exist_ok=True)
        new = skeleton(text, words)
        out = os.path.join(target, os.path.basename(path))
        # Rewritten only when it changes, so that moc does not run again after a configure.
        if os.path.exists(out):
            with open(out, encoding='utf-8', errors='surrogateescape') as f:
                if f.read() == new:
                    continue
        with open(out, 'w', encoding='utf-8', errors='surrogateescape') as f:
            f.write(new)
    with open(os.path.join(dst, '.complete'), 'w') as f:
        f.write('')


if __name__ == '__main__':
    main()
