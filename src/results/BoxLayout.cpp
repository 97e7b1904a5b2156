/*
 * Builds the subject's highlight layout. Unless line breaks are CR LF, each LF is swapped for a
 * space during construction, then the stored subject is restored.
 */
#include "BoxLayout.h"

#include "results/Highlighting.h"

#include <algorithm>
#include <utility>

std::unique_ptr<SubjectHighlightLayout> LayoutForBox(MatchResultStore& store, WindowOptions::LineBreaks lineBreaks)
{
    if (lineBreaks == WindowOptions::LineBreaks::CrLf)
        return std::make_unique<SubjectHighlightLayout>(store);
    std::u16string masked = store.m_lastSubject;
    // A space has the same length, so every later offset is kept while the LF stops counting as a
    // line break.
    std::replace(masked.begin(), masked.end(), u'\n', u' ');
    std::swap(masked, store.m_lastSubject);
    auto layout = std::make_unique<SubjectHighlightLayout>(store);
    std::swap(masked, store.m_lastSubject);
    return layout;
}
