# Values of the configuration as words of a job's shell command.

import re


def shell_word_expanding_variables(text):
    """`text` as one double-quoted shell word in which $NAME and ${...} are expanded where the
    job runs (on the node), and nothing else: no command substitution, no globbing, no split."""
    escaped = re.sub(r'[\\"`]', r"\\\g<0>", text)
    escaped = re.sub(r"\$(?![A-Za-z_{])", r"\\$", escaped)
    return f'"{escaped}"'


def verbatim(text):
    """A rule's parameter that is `text` as it is: a plain string would have its braces read as
    wildcards."""
    return lambda wildcards: text
