"""ectally.Election as a Python API: a folder that cannot be read is an OSError of the
ectally.Error hierarchy, a choice is an option number and never a bool, each step returns
what its docstring says, and the class's documented example runs."""

import doctest
import errno
import io
import typing

import pytest

import ectally

from conftest import OPTIONS

# (case, the record folder below tmp_path, what is made first, the step, its class, its errno,
# the file it names below tmp_path)
UNREADABLE = [
    ("missing record", "gone/record", None, lambda e, tmp: e.status(),
     FileNotFoundError, errno.ENOENT, "gone/record"),
    ("missing record, open", "gone/record", None, lambda e, tmp: e.open(),
     FileNotFoundError, errno.ENOENT, "gone/record"),
    ("record that is a file", "plain/record", "plain", lambda e, tmp: e.tally(),
     NotADirectoryError, errno.ENOTDIR, "plain/record"),
    ("secret file in a missing folder", "record", "new", lambda e, tmp: e.keygen(
        1, tmp / "away" / "secret"), FileNotFoundError, errno.ENOENT, "away"),
]


@pytest.mark.parametrize("folder, made, step, os_class, code, named",
                         [case[1:] for case in UNREADABLE], ids=[case[0] for case in UNREADABLE])
def test_an_unreadable_folder_is_an_os_error_of_the_ectally_hierarchy(tmp_path, folder, made,
                                                                       step, os_class, code,
                                                                       named):
    election = ectally.Election(tmp_path / folder)
    if made == "plain":
        (tmp_path / "plain").write_text("")
    elif made == "new":
        election.new(2)
    with pytest.raises(ectally.ReadError) as raised:
        step(election, tmp_path)
    error = raised.value
    assert isinstance(error, ectally.Error) and isinstance(error, os_class)
    assert type(error).__mro__.index(ectally.Error) < type(error).__mro__.index(OSError)
    assert error.status == ectally.Status.READ
    assert (error.errno, error.filename) == (code, str(tmp_path / named))
    assert str(error) == error.message and named in error.message


def test_the_verifier_and_a_failing_stream_raise_the_same_read_error(tmp_path):
    with pytest.raises(ectally.NotFoundError) as raised:
        ectally.verify(tmp_path / "nothing")
    assert (raised.value.errno, raised.value.filename) == (errno.ENOENT, str(tmp_path / "nothing"))

    class Failing(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            raise OSError(errno.EIO, "Input/output error")

    with pytest.raises(ectally.ReadError) as raised:
        ectally.addec(Failing(), OPTIONS)
    assert type(raised.value) is ectally.ReadError and isinstance(raised.value, OSError)
    assert raised.value.errno is None and isinstance(raised.value.__cause__, OSError)


class Index:
    """An option number that is not an int, as numpy's integers are."""

    def __index__(self):
        return 2


@pytest.fixture(scope="module")
def open_election(tmp_path_factory):
    folder = tmp_path_factory.mktemp("open")
    election = ectally.Election(folder / "record")
    election.new(3)
    election.keygen(1, folder / "secret")
    election.open()
    return election


@pytest.mark.parametrize("choice", [True, False, 1.0, "1", None], ids=repr)
def test_a_choice_that_is_not_an_option_number_is_a_type_error(open_election, choice):
    with pytest.raises(TypeError):
        open_election.vote(choice)


def test_a_choice_with_index_is_its_option(open_election):
    line, code = open_election.vote(Index())
    assert code and line.strip()


def _steps(tmp_path):
    """Every step of an election of each kind, in order: (name, the call)."""
    every = ectally.Election(tmp_path / "every")
    secret = tmp_path / "every.secret"
    any_two = ectally.Election(tmp_path / "any")
    secrets = {k: tmp_path / f"any-{k}.secret" for k in (1, 2)}
    steps = [("new", lambda: every.new(2)), ("keygen", lambda: every.keygen(1, secret)),
             ("open", every.open), ("add_ballot", lambda: every.add_ballot(every.vote(1)[0])),
             ("close", every.close), ("decrypt", lambda: every.decrypt(1, secret)),
             ("new", lambda: any_two.new(2, trustees=2, threshold=2))]
    for name in ("commit", "reveal", "shares", "check_shares", "answer"):
        for k in (1, 2):
            steps.append((name, lambda name=name, k=k: getattr(any_two, name)(k, secrets[k])))
    steps += [("open", any_two.open),
              ("add_ballot", lambda: any_two.add_ballot(any_two.vote(2)[0])),
              ("close", any_two.close),
              ("decrypt", lambda: any_two.decrypt(1, secrets[1]))]
    return steps


def test_each_step_returns_the_type_it_declares_and_text_where_the_library_reports(tmp_path):
    reporting = {"open", "close", "shares", "check_shares", "answer", "add_ballot"}
    for name, step in _steps(tmp_path):
        declared = typing.get_type_hints(getattr(ectally.Election, name))["return"]
        result = step()
        if name in reporting:
            assert declared is str and isinstance(result, str) and result, name
        else:
            assert declared is type(None) and result is None, name
            assert "Returns None" in getattr(ectally.Election, name).__doc__, name


def test_the_documented_order_of_the_steps_runs(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    found = doctest.DocTestFinder(recurse=False).find(ectally.Election, "Election",
                                                      globs={"ectally": ectally})
    examples = [example for test in found for example in test.examples]
    sources = "".join(example.source for example in examples)
    for step in ("new", "keygen", "open", "vote", "close", "decrypt", "tally", "commit",
                 "reveal", "shares", "check_shares", "answer", "threshold="):
        assert step in sources, step
    runner = doctest.DocTestRunner()
    for test in found:
        runner.run(test)
    assert runner.failures == 0 and runner.tries == len(examples)
