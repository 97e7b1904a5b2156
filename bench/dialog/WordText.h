#pragma once

// Ordinary text lines of words, three in five ending in a digit: about one
// match of \w+\d in two words, the same text on every run.
#include <QString>

#include <random>

namespace bench {

inline QString MakeWordText(qsizetype chars)
{
    static const char* const words[] = {"the", "quick",   "brown",      "fox",     "jumps", "over", "lazy", "dog",
                                        "and", "regular", "expression", "matches", "every", "line", "of",   "text"};
    std::mt19937 random(7);
    QString text;
    text.reserve(chars + 100);
    int column = 0;
    while (text.size() < chars) {
        QString word = QString::fromLatin1(words[random() % 16]);
        if (random() % 5 < 3)
            word += QString::number(random() % 10);
        text += word;
        column += static_cast<int>(word.size()) + 1;
        text += column > 70 ? QChar(u'\n') : QChar(u' ');
        if (column > 70)
            column = 0;
    }
    return text;
}

} // namespace bench
