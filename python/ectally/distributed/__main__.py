"""python3 -m ectally.distributed [--scheduler ADDRESS] [--workers K] [--record-lines] FILES... N"""

import sys

from . import main

# Worker processes of a local cluster are started afresh and import this module again under
# another name: only the command itself runs main().
if __name__ == "__main__":
    sys.exit(main())
